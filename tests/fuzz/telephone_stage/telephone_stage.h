// The whole of oskel, and a script played against it. It cannot be started twice in a process, so one
// telephone serves all the inputs and is brought to rest after each. Beside a target's own steps, a script
// may have these:
//
//     @set TELLINE=2    a setting, and the SIGHUP that makes it known
//     @agent rg1        a report of the call agent
//     @keys 555#        key presses, in the UI server's codes
//     @hook R           R lifts the handset and Q puts it down
//     @played           the DSP has finished a digit
//     @wait 500         milliseconds pass
#pragma once

#include "app/telephone.h"
#include "harness/target.h"

namespace fuzz {

class telephone_stage : public fixture::telephone {
public:
    using own_steps = void (*)(telephone_stage&, const step&);

    telephone_stage();

    void play(std::string_view script, own_steps perform);

    using telephone::agent;
    using telephone::mdb;
    using telephone::ui;
    using telephone::write_fifo;

private:
    void TestBody() override {}
    void come_to_rest();
    bool perform_common(const step& next);

    std::string stored_settings_;
    int time_left_ = 0;
};

} // namespace fuzz
