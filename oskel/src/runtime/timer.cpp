/*
 * Keeps the armed timers in a linked list sorted by expiry, with the timers themselves as its
 * nodes. Each run fires those that are due and tells the loop how long it may wait.
 */
#include "runtime/timer.h"

#include "runtime/call_stack.h"

namespace oskel {
namespace {

timer* armed = nullptr; // by expiry, and in the order of arming among equals
uint64_t run_number = 0;

void arm(timer& t, platform::instant expiry, int count) {
    // A timer can stand in the list only once, as it has a single `next`.
    stop_timer(t);
    t.expiry = expiry;
    t.firings_left = count;
    t.armed_in_run = run_number;

    timer** link = &armed;
    while (*link && (*link)->expiry <= expiry)
        link = &(*link)->next;
    t.next = *link;
    *link = &t;
}

timer* first_due(platform::instant now, uint64_t run) {
    // Searched from the head each time, because a callback may have removed any timer. Skipping
    // those armed in this run keeps an interval of 0 from firing for ever.
    for (timer* t = armed; t && t->expiry <= now; t = t->next) {
        if (t->armed_in_run < run)
            return t;
    }
    return nullptr;
}

void fire(timer& t, platform::instant now) {
    // The list is settled before the callback, which may destroy the timer. A count of 3 goes to
    // 2, then 1, then stops.
    if (t.firings_left == once)
        stop_timer(t);
    else
        arm(t, now + t.interval, t.firings_left > once ? t.firings_left - 1 : until_stopped);
    call_logged(t.on_expiry);
}

} // namespace

timer::~timer() { stop_timer(*this); }

void start_timer(timer& t, int count) { arm(t, platform::now() + t.interval, count); }

void set_timeout(timer& t, platform::instant time) { arm(t, time, once); }

bool stop_timer(timer& t) {
    for (timer** link = &armed; *link; link = &(*link)->next) {
        if (*link == &t) {
            *link = t.next;
            return true;
        }
    }
    return false;
}

int timer_check_timeout() {
    const platform::instant now = platform::now();
    const uint64_t run = ++run_number;
    while (timer* due = first_due(now, run))
        fire(*due, now);
    return armed ? platform::timeout_until(armed->expiry) : -1;
}

} // namespace oskel
