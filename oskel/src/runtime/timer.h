// Millisecond timers on the monotonic clock, run by the main loop.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "runtime/callback.h"

namespace oskel {

using platform::milliseconds;
using platform::seconds;

// Counts for start_timer.
constexpr int once = 1;
constexpr int until_stopped = -1;

// A member of its owner, with whom it stops: `timer blink{seconds(2), {*this, icon_blinking},
// "icon_blinking"};` A callback may start, stop or destroy any timer, its own too.
struct timer {
    timer(milliseconds every, callback<> function, const char* label)
        : interval(every), on_expiry(function), name(label) {}
    timer(const timer&) = delete;
    timer& operator=(const timer&) = delete;
    ~timer();

    milliseconds interval; // counts from the next start or firing
    callback<> on_expiry;
    const char* name;

    // The timer list's own.
    platform::instant expiry;
    int firings_left = 0;
    uint64_t armed_in_run = 0;
    timer* next = nullptr;
};

// Arms the timer anew, one interval from now, for `count` firings. A count below 1 means until it is stopped.
void start_timer(timer& t, int count);

// Arms the timer for one firing at that time.
void set_timeout(timer& t, platform::instant time);

// False when it was not armed.
bool stop_timer(timer& t);

// Fires the timers that are due; one armed meanwhile waits for the next run. Returns the milliseconds to the
// next expiry, or -1 when no timer is armed.
int timer_check_timeout();

} // namespace oskel
