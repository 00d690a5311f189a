// Any number of far parties that act at random. Each keeps track of what has passed on the wire, and so knows
// whether the agent must still have its call.
#pragma once

#include <random>
#include <set>

#include "fixture/far_party.h"

namespace quorin {

struct dice {
    size_t below(size_t count) { return engine() % count; }
    bool one_in(size_t count) { return below(count) == 0; }

    template <typename T>
    T pick(std::initializer_list<T> choices) {
        return choices.begin()[below(choices.size())];
    }

    std::mt19937 engine;
};

enum class far_phase {
    calling, // its INVITE has no final response
    called,  // nor has the agent's
    up,
    over,
};

struct random_party : far_party {
    using far_party::far_party;

    far_phase phase = far_phase::calling;
    bool has_rung = false;               // as the callee
    bool has_left = false;               // by a BYE in a call that was up
    bool is_referred = false;            // and has not reported on it yet
    std::optional<int64_t> cancelled_at; // by the agent
    std::set<std::string> seen;          // the CSeq and status of every message, to tell repeats
    std::set<int> open_invites;          // its own, by number
    std::set<int> owed_acks;             // for its 200s
    std::deque<sip_text> owes;           // requests to answer, and responses to acknowledge
};

struct far_world {
    // Reads what the agent has sent.
    void listen();

    void place_call();
    void do_something(); // one party does, whether or not it is polite
    void pay_debt();     // the oldest answer or acknowledgement that one party owes
    void everybody_leaves();

    // A callee responds, or a referred party reports. False when the agent waits for neither.
    bool oblige();

    agent_rig& rig;
    dice& chance;
    std::list<random_party> parties = {};

private:
    random_party* someone(auto qualifies);
    std::string any_offer(const far_party& party);
    void invite(random_party& party, std::string sdp);
    void answer_call(random_party& party);
    void act_in_call(random_party& party);
    void pay(random_party& party);
};

} // namespace quorin
