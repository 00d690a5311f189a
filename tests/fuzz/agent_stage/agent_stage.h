// A fresh agent for each input, registered and in a call from bob, and a script played against it. Beside a
// target's own steps, a script may have these:
//
//     @with mode2 newui   as the first step: the agent's options (see `variants`)
//     @user :hold         a command of the user interface
//     @ring               another caller's INVITE
//     @accept             200 for each new request of the agent, and ACK for each new answer to an INVITE
//     @wait 500           milliseconds pass
#pragma once

#include <functional>

#include "fixture/far_party.h"
#include "harness/target.h"

namespace fuzz {

class agent_stage : public quorin::agent_rig {
public:
    using own_steps = void (*)(agent_stage&, const step&);

    agent_stage();

    void play(std::string_view script, own_steps perform);

    // All that the agent has sent, oldest first. `@accept` passes over what has been given out here.
    const std::vector<quorin::sip_text>& take_history();

private:
    void start_agent(std::string_view variant_names);
    void end_agent();
    void ring();
    void accept();
    void accept(const quorin::sip_text& message);
    void answer_stun(const quorin::sip_text& request);
    void read_output();

    std::function<void()> restore_options_;
    std::vector<quorin::sip_text> history_;
    size_t handled_ = 0;
    int callers_ = 0;
};

// PCMU and telephone events.
extern const std::string far_sdp;

} // namespace fuzz
