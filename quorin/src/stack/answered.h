// What a server transaction leaves behind once it has sent its final response, or once nobody is going to
// answer it: the bytes of that response and where they went, so that each repeat of the request gets the
// same answer until its sender has given up repeating it (RFC 3261, 17.2.1 and 17.2.2). The transaction
// itself, some 15 KiB with the library's copy of the request, goes at once. For the stack's own use.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "core/address.h"
#include "core/ktimer.h"
#include "stack/osip.h"

namespace quorin {

// A stranger decides how many requests come, so the answers kept have a limit; beyond it the oldest go
// first, and a late repeat of such a request is handled afresh. At 2,000 requests a second this still keeps
// those of the last second, twice what a sender waits before its first repeat.
constexpr size_t max_answered_bytes = 2 * 1024 * 1024;

struct answered_request {
    std::string key;      // request_key of the request
    std::string response; // as it was sent; empty when the request goes unanswered, and so do its repeats
    host_port destination;
    bool awaits_ack = false; // an INVITE's refusal, sent again until its ACK comes
    milliseconds repeat_interval{};
    std::optional<instant> repeat_at; // timer G
    instant expires_at{};             // timer H, I or J

    instant wakes_at() const { return repeat_at ? std::min(*repeat_at, expires_at) : expires_at; }
};

// What a repeat of the request has in common with it, and its ACK too when it is an INVITE: the top Via's
// branch and sent-by, the method, the Call-ID, the CSeq number and the From tag.
std::string request_key(const osip_message_t& request);

// What every copy of a request has in common, whichever way it came (RFC 3261, section 8.2.2.2): its key
// without the branch and sent-by.
std::string_view copy_key(std::string_view request_key);

class answered_requests {
public:
    void keep(answered_request answer);

    // The answer that the request repeats, or null when it repeats none; its response is what to send again.
    // The ACK of a refusal confirms it, which is then not sent again.
    const answered_request* take(const osip_message_t& request);

    // Whether an answer is kept for another copy of the request, one that came another way.
    bool holds_copy_of(const osip_message_t& request) const;

    // When the next repeat is due or an answer expires; none while there is nothing.
    std::optional<instant> wakes_at() const;

    // Forgets the answers that have expired, and gives the next one whose repeat is due, rescheduled.
    const answered_request* next_repeat(instant now);

    bool empty() const { return by_serial_.empty(); }
    size_t size() const { return by_serial_.size(); }
    size_t bytes() const { return bytes_; }

private:
    void schedule(uint64_t serial, const answered_request& answer);
    void forget(std::map<uint64_t, answered_request>::iterator entry);

    uint64_t last_serial_ = 0;
    size_t bytes_ = 0;
    std::map<uint64_t, answered_request> by_serial_; // oldest first
    std::unordered_map<std::string_view, uint64_t> by_key_;
    std::unordered_multimap<std::string_view, uint64_t> by_copy_key_;
    std::set<std::pair<instant, uint64_t>> schedule_;
};

} // namespace quorin
