/*
 * Runs timers and deferred tasks against a fixture clock that moves only when told to, so exact
 * expiry times can be checked. Bells append their letter to one shared string when they ring and
 * note the time, which makes the order of callbacks visible. The tests advance the clock and then
 * call timer_check_timeout for a single run, whose result is the wait until the next expiry, or -1
 * if nothing is pending. Callbacks also rearm, stop or destroy timers in the middle of a run.
 */
#include "runtime/timer.h"

#include <gmock/gmock.h>

#include "fixture/loop.h"
#include "runtime/registry.h"
#include "runtime/scheduler.h"

namespace oskel {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

std::string fired;

struct bell {
    bell(char letter, milliseconds interval) : name(letter), t(interval, {*this, ring}, "ring") {}

    static void ring(bell& b) {
        fired += b.name;
        b.times.push_back(platform::now());
        // Copied first, since the callback may destroy the bell that owns it.
        if (const auto then = b.then)
            then();
    }

    char name;
    timer t;
    std::vector<platform::instant> times;
    std::function<void()> then;
};

struct timers : testing::Test, fixture::world {
    // The string outlives each test, so it is emptied before the next one.
    timers() { fired.clear(); }
    const platform::instant start = platform::now();
};

TEST_F(timers, fire_by_expiry_and_then_in_the_order_of_arming) {
    EXPECT_EQ(timer_check_timeout(), -1);
    bell a('a', 100ms), b('b', 100ms), c('c', 40ms), d('d', 1h);
    start_timer(b.t, once);
    start_timer(a.t, once);
    start_timer(c.t, once);
    // An explicit time overrides the timer's interval of an hour, which puts d between c at 40 ms
    // and the other two at 100 ms.
    set_timeout(d.t, start + 50ms);

    clock.advance(500us);
    EXPECT_EQ(timer_check_timeout(), 40); // rounded up, or the loop would wake too early and spin
    clock.advance(1s);
    EXPECT_EQ(timer_check_timeout(), -1);
    // One late run fires everything that is due: c, d, then b before a, because b was armed first.
    EXPECT_EQ(fired, "cdba");
}

TEST_F(timers, repeat_from_the_run_in_which_they_fired) {
    bell a('a', 100ms);
    start_timer(a.t, 3);
    clock.advance(250ms);
    run_for(1s);
    // Intervals count from the run at 250 ms, not from the missed expiry at 100 ms, so lost rings
    // are not made up for.
    EXPECT_THAT(a.times, ElementsAre(start + 250ms, start + 350ms, start + 450ms));
    EXPECT_FALSE(stop_timer(a.t));
}

TEST_F(timers, starting_again_moves_the_expiry_and_the_wall_clock_does_not) {
    bell a('a', 100ms);
    start_timer(a.t, once);
    run_for(60ms);
    start_timer(a.t, once);
    clock.step_wall_clock(24h);
    run_for(1s);
    // Armed again at 60 ms, it is due at 160 ms; the jump of the wall clock by a day has no
    // effect.
    EXPECT_THAT(a.times, ElementsAre(start + 160ms));
}

TEST_F(timers, one_armed_during_a_run_waits_for_the_next) {
    bell a('a', 0ms), b('b', 0ms), c('c', 0ms);
    // Already overdue when armed, b still has to wait, or timers that arm each other could keep a
    // run from ending. In the next run it comes before a, as its expiry is earlier.
    a.then = [&] { set_timeout(b.t, start - 1s); };
    start_timer(a.t, until_stopped);
    start_timer(c.t, once);
    EXPECT_EQ(timer_check_timeout(), 0);
    EXPECT_EQ(fired, "ac");

    // Stopping from its own callback must also prevent the repetition that would otherwise follow.
    a.then = [&] { stop_timer(a.t); };
    EXPECT_EQ(timer_check_timeout(), -1);
    EXPECT_EQ(fired, "acba");
}

TEST_F(timers, a_callback_may_destroy_its_own_timer_and_the_next_one_due) {
    auto a = std::make_unique<bell>('a', 10ms);
    auto b = std::make_unique<bell>('b', 10ms);
    bell c('c', 10ms);
    // The run has to find its way on to c although both the current entry and the one after it are
    // gone.
    a->then = [&] { a.reset(), b.reset(); };
    start_timer(a->t, until_stopped);
    start_timer(b->t, once);
    start_timer(c.t, once);
    run_for(1s);
    EXPECT_EQ(fired, "ac");
}

TEST_F(timers, deferred_tasks_run_one_per_turn_by_key) {
    bell a('a', 0ms), b('b', 0ms), c('c', 0ms), d('d', 0ms), e('e', 0ms);
    for (bell* each : {&a, &b, &c, &d, &e})
        schedule_task({*each, bell::ring}, 5);
    // Scheduling a waiting task again moves it, so c runs once, with key 1. With b cancelled and
    // d's object unregistered, a and e are left in the order in which they were added.
    schedule_task({c, bell::ring}, 1);
    EXPECT_TRUE(cancel_task({b, bell::ring}));
    EXPECT_FALSE(cancel_task({b, bell::ring}));
    unregister_object(&d);

    // The result is 0 because tasks are still waiting, so the loop must not sleep.
    EXPECT_EQ(timer_check_timeout(), 0);
    EXPECT_EQ(fired, "c");
    fixture::settle();
    EXPECT_EQ(fired, "cae");
    EXPECT_EQ(timer_check_timeout(), -1);
}

TEST_F(timers, a_disabled_scheduler_keeps_its_tasks_and_a_released_one_does_not) {
    bell a('a', 0ms), b('b', 0ms);
    scheduler queue;
    scheduler_disable(queue);
    scheduler_add_task(queue, {a, bell::ring}, 0);
    scheduler_add_task(queue, {b, bell::ring}, 0);
    fixture::settle();
    EXPECT_THAT(fired, IsEmpty());

    // Released from inside its first task, the queue must forget b and not touch it afterwards.
    a.then = [&] { scheduler_release(queue); };
    scheduler_enable(queue);
    fixture::settle();
    EXPECT_EQ(fired, "a");
}

} // namespace
} // namespace oskel
