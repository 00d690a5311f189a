/*
 * Exercises the event loop: the registry of watched descriptors, the loop's sleeping and quitting,
 * its signals and the start of a program. Listeners register one end of a socket pair or pipe and
 * note the event masks they are called with, while the tests write to or close an end and run
 * single turns or the whole loop. The registry, signal handlers and quit state belong to the
 * process, so tests compare positions with a first one instead of fixed numbers. Programs that
 * must exit run as death tests in a child process.
 */
#include "runtime/loop.h"

#include <sys/socket.h>

#include <csignal>

#include <gmock/gmock.h>

#include "fixture/loop.h"
#include "platform/files.h"
#include "runtime/framework.h"
#include "runtime/registry.h"
#include "runtime/signals.h"
#include "runtime/timer.h"
#include "support/network.h"

namespace oskel {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using platform::unique_fd;

// One end of a stream socket or of a pipe, which notes the masks that it is called with.
struct listener {
    explicit listener(bool is_pipe = false) {
        int ends[2];
        EXPECT_EQ(is_pipe ? pipe(ends) : socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        near.reset(ends[0]);
        far.reset(ends[1]);
        // Registered last, when the descriptor is known. Being declared after the descriptors, the
        // watch is also destroyed before they close, so no closed descriptor stays registered.
        watch = sock_watch(near.get(), POLLIN, {*this, called});
    }

    static void called(listener& l, int mask, int) {
        // The callback is copied before it is called, because it may destroy this listener and the
        // stored function with it.
        l.masks.push_back(mask);
        if (const auto then = l.then)
            then();
    }

    void make_readable() const { platform::write_all(far.get(), "x"); }

    unique_fd near, far;
    sock_watch watch;
    std::vector<int> masks;
    std::function<void()> then;
};

constexpr const char* no_arguments[] = {"probe"};

// Positions count from the registrations that the process holds already: the signals' own, say. A turn drops
// those that earlier owners have freed.
struct registry : Test {
    registry() { poll_socks(0); }
};

TEST_F(registry, registering_again_only_changes_the_events) {
    listener a, b;
    // a takes position first and b the one after it. The same descriptor, object and callback
    // again keep the position and just replace the events; another object on that descriptor is a
    // new entry, at first + 2.
    const size_t first = *find_registered_sock(a.near.get(), {a, listener::called});
    EXPECT_EQ(register_sock(a.near.get(), POLLOUT, {a, listener::called}), first);
    EXPECT_EQ(register_sock(a.near.get(), POLLIN, {b, listener::called}), first + 2);
    a.make_readable();
    poll_socks(0);
    EXPECT_THAT(a.masks, ElementsAre(sock_writable));
    EXPECT_THAT(b.masks, ElementsAre(sock_readable));

    // Drops both registrations of b, the one on its own descriptor and the one on a's, so the
    // second removal finds nothing. What is still ready is a, which waits to write.
    unregister_object(&b);
    EXPECT_EQ(unregister_sock(a.near.get(), {b, listener::called}), std::nullopt);
    EXPECT_EQ(poll_socks(0), 1);
}

TEST_F(registry, a_callback_may_destroy_and_add_registrations_of_the_same_turn) {
    auto a = std::make_unique<listener>();
    const size_t first = *find_registered_sock(a->near.get(), {*a, listener::called});
    auto b = std::make_unique<listener>();
    listener c;
    std::vector<std::unique_ptr<listener>> added; // these reuse the descriptors, and make the registry grow
    a->then = [&] {
        // Both listeners go while their events are still pending in this turn, and the new ones
        // get the freed descriptor numbers. They must not be handed events that were meant for the
        // old owners.
        a.reset(), b.reset();
        while (added.size() < 40)
            added.push_back(std::make_unique<listener>());
    };
    for (const listener* each : {a.get(), b.get(), &c})
        each->make_readable();

    poll_socks(0);
    EXPECT_THAT(c.masks, ElementsAre(sock_readable));
    for (const auto& each : added)
        EXPECT_THAT(each->masks, IsEmpty());
    // The freed entries are removed in the next turn, which moves c from the third place to the
    // first.
    poll_socks(0);
    EXPECT_EQ(find_registered_sock(c.near.get(), {c, listener::called}), first);
}

TEST_F(registry, a_peer_that_has_gone_is_reported_and_does_not_keep_the_loop_busy) {
    listener fifo(true), closed;
    fifo.make_readable();
    fifo.far.reset();
    // Reading takes the byte away, so the first report is readable and failed, the second failed
    // alone. A read of 0 bytes, the end of the data, is fine too.
    fifo.then = [&] {
        char byte = 0;
        EXPECT_GE(read(fifo.near.get(), &byte, 1), 0);
    };

    internal::CaptureStderr();
    // The descriptor is closed behind the watch's back, which poll reports as invalid. One report
    // each must do, or settling the loop would never come to an end.
    closed.near.reset();
    fixture::settle();
    EXPECT_THAT(internal::GetCapturedStderr(),
                AllOf(ContainsRegex("Hang up: [0-9]+ callback=\\?{3}:\\[0x"), HasSubstr("Invalid: ")));
    EXPECT_THAT(fifo.masks, ElementsAre(sock_readable | sock_failed, sock_failed));
    EXPECT_THAT(closed.masks, ElementsAre(sock_failed));
}

TEST(loop, sleeps_until_the_next_timer_and_returns_the_low_bits_of_the_quit_code) {
    timer quit(
        20ms, +[] { app_quit(0x305); }, "quit");
    start_timer(quit, once);
    // An exit status has eight bits: 0x305 & 0xff is 5.
    EXPECT_EQ(app_run(), 5);
}

TEST(loop, a_single_pass_does_not_wait_for_a_later_timer) {
    timer late(
        1h, +[] { FAIL(); }, "late");
    start_timer(late, once);
    // An hour is 3,600,000 ms. The pass returns the time left until the timer, and the slack
    // allows for a slow machine.
    EXPECT_GT(_app_schedule(), 3'500'000);
}

// The signal comes after the loop has looked at its quit word, and just before it waits without limit.
TEST(loop, sigquit_ends_it_after_the_timers_that_are_due) {
    setup_sighandler();
    // Static, since a lambda that is converted to a plain function pointer cannot capture it.
    static timer last(
        0ms, +[] {}, "last");
    listener a;
    timer signaller(
        0ms, +[] { raise(SIGQUIT); }, "signaller");
    start_timer(signaller, once);
    on_signal(
        SIGUSR1, +[] { start_timer(last, 3); });
    // The byte is never read, so without dropping the watch the descriptor would stay ready and
    // the loop could not come to its wait.
    a.then = [&] { a.watch.reset(), raise(SIGUSR1); };
    a.make_readable();

    EXPECT_EQ(app_run(), 0);
    // Nothing is left to stop: all three runs took place although the quit had been asked for.
    EXPECT_FALSE(stop_timer(last));
}

TEST(loop, does_a_signals_work_once_and_outside_the_handler) {
    static int served;
    // Set here and not just at its definition, so that the test can be repeated in one process.
    served = 0;
    on_signal(
        SIGHUP, +[] { ++served; });
    raise(SIGHUP);
    raise(SIGHUP);
    EXPECT_EQ(served, 0);
    fixture::settle();
    EXPECT_EQ(served, 1);
}

TEST(framework, a_write_to_a_peer_that_has_gone_fails_and_the_exit_is_logged) {
    const auto program = [] {
        app_init(1, no_arguments, {}, "probe");
        listener gone;
        gone.far.reset();
        // By default SIGPIPE would kill the process at this write. After app_init the write fails
        // instead, and status 7 shows that the program got past it.
        exit(platform::write_all(gone.near.get(), "x") ? 1 : 7);
    };
    EXPECT_EXIT(program(), ExitedWithCode(7), "exiting \\.\\.\\.\n$");
}

TEST(framework, the_debug_sink_gets_only_what_is_sent_to_it) {
    const support::private_network network;
    support::udp_peer sink(4000);
    const auto program = [](const char* address) {
        setenv("DEBUG_SERVER", address, 1);
        app_init(1, no_arguments, {}, "probe");
        send_debug_message(address);
        // Leaves without the exit handlers, whose message would spoil the check for empty output.
        _exit(0);
    };
    EXPECT_EXIT(program("127.0.0:4000"), ExitedWithCode(0), "^$");
    EXPECT_EXIT(program("127.255.255.255:9"), ExitedWithCode(0), Not(HasSubstr("SYSERROR")));
    EXPECT_EXIT(program("127.0.0.1:4000"), ExitedWithCode(0), "probe: sending info to debug server\\.\\.\\.");
    // The first datagram to arrive is that of the last program. Had the malformed address been
    // used after all, its text would be ahead in the queue.
    EXPECT_EQ(sink.receive(20s), "127.0.0.1:4000");
}

} // namespace
} // namespace oskel
