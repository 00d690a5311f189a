#include "stack/answered.h"

#include <algorithm>

#include "platform/text.h"
#include "stack/message.h"
#include "stack/transaction_timers.h"

namespace quorin {
namespace {

// The nodes of the three look-ups and the record beside its texts.
constexpr size_t answer_overhead_bytes = 256;

size_t cost_of(const answered_request& answer) {
    return answer.key.size() + answer.response.size() + answer.destination.host.size() +
           answer_overhead_bytes;
}

} // namespace

std::string request_key(const osip_message_t& request) {
    const auto* via = static_cast<const osip_via_t*>(osip_list_get(&request.vias, 0));
    const std::string_view method = method_of(request);
    const std::string call_id = call_id_of(request);
    std::string key;
    for (const std::string_view part :
         {find_param(via->via_params, "branch").value_or(""), platform::or_empty(via->host),
          platform::or_empty(via->port), method == "ACK" ? "INVITE" : method, std::string_view(call_id),
          cseq_text(request), tag_of(request.from)}) {
        key.append(part).push_back('\n'); // which no part holds
    }
    return key;
}

std::string_view copy_key(std::string_view request_key) {
    std::string_view rest = request_key;
    for (int part = 0; part < 3; ++part) // the branch, the host and the port
        rest = platform::after(rest, '\n');
    return rest;
}

void answered_requests::keep(answered_request answer) {
    if (const auto known = by_key_.find(answer.key); known != by_key_.end())
        forget(by_serial_.find(known->second));
    const uint64_t serial = ++last_serial_;
    bytes_ += cost_of(answer);
    const auto [entry, added] = by_serial_.emplace(serial, std::move(answer));
    by_key_.emplace(entry->second.key, serial);
    by_copy_key_.emplace(copy_key(entry->second.key), serial);
    schedule(serial, entry->second);
    while (bytes_ > max_answered_bytes && by_serial_.size() > 1)
        forget(by_serial_.begin());
}

const answered_request* answered_requests::take(const osip_message_t& request) {
    if (by_key_.empty())
        return nullptr;
    const auto known = by_key_.find(request_key(request));
    if (known == by_key_.end())
        return nullptr;
    const uint64_t serial = known->second;
    answered_request& answer = by_serial_.at(serial);
    if (answer.awaits_ack && method_of(request) == "ACK") {
        // Confirmed: further ACKs are absorbed for a while, and the refusal is not sent again.
        schedule_.erase({answer.wakes_at(), serial});
        answer.awaits_ack = false;
        answer.repeat_at.reset();
        bytes_ -= answer.response.size();
        std::string().swap(answer.response);
        answer.expires_at = platform::now() + network_delay;
        schedule(serial, answer);
    }
    return &answer;
}

bool answered_requests::holds_copy_of(const osip_message_t& request) const {
    if (by_copy_key_.empty())
        return false;
    const std::string key = request_key(request);
    const auto [first, last] = by_copy_key_.equal_range(copy_key(key));
    return std::any_of(first, last,
                       [&](const auto& entry) { return by_serial_.at(entry.second).key != key; });
}

std::optional<instant> answered_requests::wakes_at() const {
    if (schedule_.empty())
        return std::nullopt;
    return schedule_.begin()->first;
}

const answered_request* answered_requests::next_repeat(instant now) {
    while (!schedule_.empty() && schedule_.begin()->first < now) {
        const uint64_t serial = schedule_.begin()->second;
        const auto entry = by_serial_.find(serial);
        answered_request& answer = entry->second;
        if (answer.expires_at < now) {
            forget(entry);
            continue;
        }
        schedule_.erase(schedule_.begin());
        answer.repeat_interval = std::min(answer.repeat_interval * 2, slowest_repeat);
        answer.repeat_at = now + answer.repeat_interval;
        schedule(serial, answer);
        return &answer;
    }
    return nullptr;
}

void answered_requests::schedule(uint64_t serial, const answered_request& answer) {
    schedule_.emplace(answer.wakes_at(), serial);
}

void answered_requests::forget(std::map<uint64_t, answered_request>::iterator entry) {
    const answered_request& answer = entry->second;
    schedule_.erase({answer.wakes_at(), entry->first});
    by_key_.erase(answer.key);
    const auto [first, last] = by_copy_key_.equal_range(copy_key(answer.key));
    by_copy_key_.erase(
        std::find_if(first, last, [&](const auto& copy) { return copy.second == entry->first; }));
    bytes_ -= cost_of(answer);
    by_serial_.erase(entry);
    if (by_serial_.empty()) { // their buckets stay otherwise
        std::unordered_map<std::string_view, uint64_t>().swap(by_key_);
        std::unordered_multimap<std::string_view, uint64_t>().swap(by_copy_key_);
    }
}

} // namespace quorin
