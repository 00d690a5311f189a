/*
 * Lets an ARM telephone and a host one call each other in both directions, with a key tone in each
 * call, then looks for Bob's number in the ARM one's list.
 */
#include <filesystem>

#include "office.h"

namespace office {
namespace {

using arm = fixture;

TEST_F(arm, a_telephone_registers_calls_answers_and_shows_its_call_list) {
    ASSERT_TRUE(std::filesystem::exists(support::source_path("build/arm/bin/oskel")))
        << "run scripts/build arm";
    telephone a(alice, account(0, alice.number), processor::arm);
    telephone b(bob);
    a.wait_until_ready();
    b.wait_until_ready();

    // std::tie binds references, so each round swaps the roles of the same two telephones; `a`
    // stays the ARM one.
    for (const auto& [caller, callee] : {std::tie(a, b), std::tie(b, a)}) {
        call(caller, callee);
        ASSERT_TRUE(a.shows("00:00:0"));
        caller.press("5");
        ASSERT_TRUE(callee.reports("dtmf-received", "5"));
        caller.hang_up();
        ASSERT_TRUE(callee.has("tone", "busy"));
        callee.hang_up();
        a.expect_idle();
        b.expect_idle();
    }
    a.press("enter");
    ASSERT_TRUE(a.has("menu", "record"));
    ASSERT_TRUE(a.shows(" 102"));
}

} // namespace
} // namespace office
