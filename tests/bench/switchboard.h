// The network of a run, and its one loop. It takes every registration, passes the agents' datagrams on by the
// user that they name, and keeps those that are for the driver's own caller, bob. It holds no call state, so
// whatever it loses or repeats is the agents' to mend.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <random>

#include "fixture/sip_text.h"
#include "support/child.h"
#include "support/network.h"

namespace bench {

using namespace std::chrono_literals;
using platform::instant;
using platform::milliseconds;
using quorin::sip_text;

class switchboard {
public:
    static constexpr uint16_t port = 5070;
    static constexpr const char* address = "127.0.0.1:5070";

    // Where the agent with that number listens.
    static uint16_t port_of(const std::string& number);

    void send(const std::string& number, std::string_view datagram) const;

    // False when the patience has run out first.
    bool run_until(const std::function<bool()>& done, milliseconds patience);
    void run_for(milliseconds time);

    // Throws when the patience has run out.
    void await(const std::string& what, const std::function<bool()>& done);

    // Waits for an ACK after the one found last.
    void await_ack();

    // Waits for a response to bob. Those before it are dropped.
    sip_text await_response(int status, std::string_view method);

    std::map<int, std::function<void()>> readers; // of further descriptors that the loop serves
    std::map<std::string, instant> registered_at; // by number; its first REGISTER

    bool challenges_next_invite = false;

    int disturbed_percent = 0; // of the datagrams: a third each are lost, repeated and overtaken
    int datagrams = 0;
    int disturbed = 0;

private:
    void turn(instant deadline);
    void receive();
    void handle(const sip_text& message);
    void handle_request(const sip_text& request);
    void answer(const sip_text& request, int status, const quorin::header_lines& more = {}) const;

    support::udp_peer socket_{port};
    std::deque<sip_text> for_bob_;
    int fresh_acks_ = 0;
    std::multimap<instant, sip_text> delayed_;
    std::mt19937 dice_; // the same in every run
};

} // namespace bench
