/*
 * Checks the parts that drive the event loop: object records and references to them, state
 * machines, timers and sockets. A probe record stands in as the owner, and its callbacks append to
 * a string, so one comparison shows which of them ran and in what order. Time comes from a fake
 * clock, and the socket loop runs with a timeout of 0, so no test has to wait.
 */
#include <gmock/gmock.h>

#include "core/ksock.h"
#include "core/ktimer.h"
#include "core/state_machine.h"
#include "support/fake_clock.h"

namespace quorin {
namespace {

struct probe : obj_head {
    static constexpr const char* type = "probe";
    using state_id = char;
    using event_id = int;
    explicit probe(obj_head* parent = nullptr) : obj_head(type, parent) {}

    std::string seen;
    int result = KTIMER_DONE;
    state_id state = 'a';
};

// Serves as timer callback and as state action. Each Mark makes a different function, and the
// result is set in the probe beforehand.
template <char Mark>
int note(probe& p) {
    p.seen += Mark;
    return p.result;
}

TEST(object, references_empty_when_the_record_dies) {
    probe top;
    auto record = std::make_unique<probe>(&top);
    const obj_ref<probe> reference = record.get();
    // The search begins at the record itself, so it finds this one and not its parent. Case is
    // ignored, but the whole name must match.
    EXPECT_EQ(obj_find_parent(record.get(), "PROBE"), reference.get());
    EXPECT_EQ(obj_find_parent(record.get(), "line"), nullptr);
    EXPECT_EQ(obj_find_parent(record.get(), "Prober"), nullptr);
    record.reset();
    EXPECT_FALSE(reference);
}

TEST(state_machine, only_an_accepted_event_moves_the_state_and_runs_the_hook) {
    static constexpr state_op<probe> first[] = {{1, note<'1'>, 'b'}};
    static constexpr state_op<probe> second[] = {{1, note<'x'>, 'x'}, {2, note<'2'>, 'a'}};
    // Two entries share the state 'a'; event 2 is found only if the search goes on past the first.
    static constexpr state_entry<probe> entries[] = {{'a', first}, {'a', second}};
    constexpr state_handle<probe> handle{entries, [](probe& p) { p.seen += p.state; }};

    probe p;
    EXPECT_FALSE(state_proc_event(handle, 3, p));
    EXPECT_TRUE(state_proc_event(handle, 2, p));
    p.result = -1;
    EXPECT_FALSE(state_proc_event(handle, 1, p));
    p.result = 0;
    EXPECT_TRUE(state_proc_event(handle, 1, p));
    EXPECT_FALSE(state_proc_event(handle, 1, p));
    // Event 2 leaves "2a". The refused event 1 adds its "1" but no hook, and the accepted one adds
    // "1" and the new state, "b".
    EXPECT_EQ(p.seen, "2a11b");
}

struct timers : testing::Test {
    support::fake_clock clock;
    ktimer list;
    probe p;

    void run_after(std::chrono::nanoseconds time) {
        clock.advance(time);
        ktimer_run(list);
    }
};

TEST_F(timers, fire_in_order_once_their_expiry_has_passed) {
    EXPECT_EQ(ktimer_get_timeout(list), -1);
    for (const auto callback : {note<'a'>, note<'b'>, note<'a'>})
        ktimer_set(list, 10ms, callback, p);
    ktimer_set(list, 5ms, note<'c'>, p);
    ktimer_reset(list, note<'a'>, p);
    clock.step_wall_clock(1h);

    // At exactly 10 ms the timers set for 10 ms still wait. The wall clock's jump of an hour has
    // made nothing due.
    run_after(10ms);
    EXPECT_EQ(p.seen, "c");
    run_after(1us);
    EXPECT_EQ(p.seen, "cba");
}

TEST_F(timers, a_periodic_one_keeps_its_phase_unless_it_is_very_late) {
    p.result = KTIMER_REPEAT;
    ktimer_set(list, 1s, note<'t'>, p);
    run_after(2500ms);
    EXPECT_EQ(p.seen, "tt");
    EXPECT_EQ(ktimer_get_timeout(list), 500);
    // At 2.5 s the shots for 1 s and 2 s were both made up and the next stayed at 3 s. At 6.2 s
    // that one is 3.2 s late: it fires once, and the period starts anew from now.
    run_after(3700ms);
    EXPECT_EQ(p.seen, "ttt");
    EXPECT_EQ(ktimer_get_timeout(list), 1000);
}

TEST_F(timers, die_with_their_record_even_while_one_of_them_runs) {
    // Deletes its own record and still asks to be repeated. The list must then neither set it
    // again nor run the second timer, which would use freed memory.
    constexpr auto destroy = +[](probe& doomed) {
        delete &doomed;
        return KTIMER_REPEAT;
    };
    probe& doomed = *new probe;
    ktimer_set(list, 1ms, destroy, doomed);
    ktimer_set(list, 2ms, note<'x'>, doomed);
    run_after(1s);
    EXPECT_EQ(ktimer_get_timeout(list), -1);
}

TEST(sockets, send_in_order_and_drop_a_socket_that_its_callback_closed) {
    const ksock_callbacks callbacks{
        .on_send = [](ksock& sock) { obj_parent<probe>(sock).seen += klist_pop(sock.send_queue)->data; },
        .on_recv = [](ksock& sock) { sock.fd.reset(); },
        .on_error = [](ksock&) { FAIL() << "called on a closed socket"; },
    };
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    probe p;
    ksock_registry registry;
    ksock_register(registry, platform::unique_fd(ends[0]), callbacks, p);

    EXPECT_FALSE(ksock_send(registry, ends[1], "lost"));
    EXPECT_TRUE(ksock_send(registry, ends[0], "one ") && ksock_send(registry, ends[0], "two"));
    ksock_run(registry, 0);
    EXPECT_EQ(p.seen, "one two");

    // The closed peer makes the socket readable, and on_recv closes it. Neither the queued text
    // nor on_error may have its turn after that.
    ksock_send(registry, ends[0], "never sent");
    close(ends[1]);
    ksock_run(registry, 0);
    EXPECT_EQ(p.seen, "one two");
    EXPECT_TRUE(registry.empty());
}

TEST(sockets, what_a_full_socket_cannot_take_stays_queued) {
    constexpr auto send_one = +[](ksock& sock) {
        const auto queued = klist_pop(sock.send_queue);
        EXPECT_GT(send(sock.fd.get(), queued->data.data(), queued->data.size(), MSG_DONTWAIT), 0);
    };
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, ends), 0);
    // Stays open but is never read, so the datagrams pile up until the send buffer is full.
    const platform::unique_fd reader(ends[1]);
    const int room = 16'384;
    ASSERT_EQ(setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room), 0);
    probe p;
    ksock_registry registry;
    const ksock& sock =
        ksock_register(registry, platform::unique_fd(ends[0]), {send_one, nullptr, nullptr}, p);

    for (int count = 0; count < 100; ++count)
        ksock_send(registry, ends[0], std::string(1000, 'x'));
    ksock_run(registry, 0);
    EXPECT_GT(sock.send_queue.size(), 0U);
    // More than one datagram must have gone in a single run.
    EXPECT_LT(sock.send_queue.size(), 99U);
}

} // namespace
} // namespace quorin
