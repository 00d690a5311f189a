/*
 * Stands between the agents and the bench's own caller, bob, on a single datagram socket. Requests
 * are answered here or passed on to the agent that is called; responses go back to whoever asked,
 * and bob's are queued until await_response looks for them. Nothing moves by itself: datagrams,
 * delayed ones and the readers are served in turn(), which runs only inside run_until and the
 * waits built on it. On request, a share of the datagrams is lost, repeated or held back before
 * being handled.
 */
#include "switchboard.h"

#include <poll.h>

#include "platform/text.h"

namespace bench {
namespace {

constexpr int port_base = 5000;
constexpr unsigned longest_delay_ms = 700; // beyond T1, so that a datagram's own repeat may overtake it

std::string user_in(std::string_view address) {
    return std::string(platform::before(platform::after(address, ':'), '@'));
}

} // namespace

// Number 101 listens on port 5101.
uint16_t switchboard::port_of(const std::string& number) {
    return static_cast<uint16_t>(port_base + platform::to_int(number));
}

void switchboard::send(const std::string& number, std::string_view datagram) const {
    socket_.send(support::ipv4("127.0.0.1", port_of(number)), datagram);
}

void switchboard::answer(const sip_text& request, int status, const quorin::header_lines& more) const {
    send(user_in(request.header("From")), make_response(request, status, more));
}

void switchboard::handle_request(const sip_text& request) {
    const std::string method = request.method();
    const std::string called = user_in(request.uri());
    // Counted whoever it is for, before the routing below, and used up by await_ack.
    fresh_acks_ += method == "ACK";
    if (method == "REGISTER") {
        // A later REGISTER of the same number leaves the time of the first one in place.
        registered_at.try_emplace(user_in(request.header("From")), platform::now());
        answer(request, 200, {"Contact: " + request.header("Contact"), "Expires: 3600"});
    } else if (method == "INVITE" && std::exchange(challenges_next_invite, false)) {
        // The exchange has cleared the flag, so one INVITE is challenged and its repeat with
        // credentials gets through. Other methods do not reach the exchange and leave the flag
        // set.
        answer(request, 407, {R"(Proxy-Authenticate: Digest realm="bench", nonce="1", qop="auth")"});
    } else if (registered_at.contains(called)) {
        send(called, request.text);
    } else if (method == "INVITE") {
        answer(request, 404);
    }
}

void switchboard::handle(const sip_text& message) {
    // A status of 0 marks a request.
    if (message.status() == 0)
        return handle_request(message);
    const std::string asker = user_in(message.header("From"));
    if (asker == "bob")
        for_bob_.push_back(message);
    else if (registered_at.contains(asker))
        send(asker, message.text);
}

void switchboard::receive() {
    const sip_text message{socket_.receive().value()};
    ++datagrams;
    // The dice give 0 to 99: at 10 percent, 0 to 9 are disturbed, and at 0 percent none.
    if (static_cast<int>(dice_() % 100) >= disturbed_percent)
        return handle(message);

    enum { lost, repeated, overtaken, fates };
    // The fates take turns. A repeated datagram is handled now and again after the delay, an
    // overtaken one only after it.
    const int fate = disturbed++ % fates;
    if (fate == repeated)
        handle(message);
    if (fate != lost)
        delayed_.emplace(platform::now() + milliseconds(dice_() % longest_delay_ms), message);
}

void switchboard::turn(instant deadline) {
    std::vector<pollfd> entries{{socket_.fd(), POLLIN, 0}};
    for (const auto& [fd, read] : readers)
        entries.push_back({fd, POLLIN, 0});
    // Wakes in time for the earliest delayed datagram, even if the caller would wait longer.
    if (!delayed_.empty())
        deadline = std::min(deadline, delayed_.begin()->first);
    poll(entries.data(), entries.size(), platform::timeout_until(deadline));

    for (const pollfd& entry : entries) {
        if (entry.revents & POLLIN)
            entry.fd == socket_.fd() ? receive() : readers.at(entry.fd)();
    }
    while (!delayed_.empty() && delayed_.begin()->first <= platform::now())
        handle(delayed_.extract(delayed_.begin()).mapped());
}

bool switchboard::run_until(const std::function<bool()>& done, milliseconds patience) {
    // The condition is tested before the time, so one that comes true during the last turn still
    // counts.
    for (const instant deadline = platform::now() + patience; !done(); turn(deadline)) {
        if (platform::now() >= deadline)
            return false;
    }
    return true;
}

void switchboard::run_for(milliseconds time) {
    run_until([] { return false; }, time);
}

void switchboard::await(const std::string& what, const std::function<bool()>& done) {
    constexpr auto patience = 40s; // longer than any transaction
    if (!run_until(done, patience))
        throw std::runtime_error("waited in vain for " + what);
}

void switchboard::await_ack() {
    await("an ACK", [this] { return fresh_acks_ > 0; });
    --fresh_acks_;
}

sip_text switchboard::await_response(int status, std::string_view method) {
    sip_text found;
    await(std::to_string(status) + " to " + std::string(method), [&] {
        // Responses that do not match are dropped on the way, such as a 180 before the awaited
        // 200. Those behind the match stay queued for the next wait.
        for (; !for_bob_.empty() && found.text.empty(); for_bob_.pop_front()) {
            if (for_bob_.front().status() == status && for_bob_.front().header("CSeq").ends_with(method))
                found = for_bob_.front();
        }
        return !found.text.empty();
    });
    return found;
}

} // namespace bench
