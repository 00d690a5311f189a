/*
 * Breaks a telephone in the middle of its work, by killing one of its programs or by restarting
 * it, and checks that calls or settings come back.
 */
#include <csignal>

#include "office.h"

namespace office {
namespace {

using recovery = fixture;

TEST_F(recovery, quorin_killed_in_a_call_comes_back_and_registers_and_the_next_call_works) {
    telephone a(alice), b(bob);
    a.wait_until_ready();
    b.wait_until_ready();
    call(a, b);

    // Only a new registration lets the next call in.
    server.stop();
    server.start();
    kill(std::stoi(a.state("pid.quorin")), SIGKILL);
    // Bob's silence shows that the old conversation is gone before the new registration is
    // awaited.
    ASSERT_TRUE(b.hears({}));
    ASSERT_TRUE(a.reports("gateway", "connected"));

    a.hang_up();
    b.hang_up();
    a.expect_idle();
    b.expect_idle();
    call(b, a);
}

TEST_F(recovery, settings_made_on_the_keys_survive_a_power_cut) {
    telephone a(alice);
    a.wait_until_ready();
    a.lift();
    ASSERT_TRUE(a.has("tone", "dial"));
    a.press("right");
    // One press makes the volume two stars, which has to return as a gain of 2 after the restart.
    ASSERT_TRUE(a.shows("HANDSET: **"));
    ASSERT_TRUE(a.shows("PHONE NO:"));
    a.hang_up();
    a.expect_idle();

    a.switch_on_do_not_disturb();

    a.restart();
    ASSERT_TRUE(a.shows("     DND"));
    ASSERT_TRUE(a.has("gain", "2"));
}

} // namespace
} // namespace office
