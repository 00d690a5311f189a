#include "office.h"
#include "support/capture.h"
#include "support/sipp.h"

namespace office {
namespace {

using back_to_back = fixture;
using namespace std::chrono_literals;

// Each call comes while the line still shows the end of the last one.
TEST_F(back_to_back, a_telephone_that_answers_by_itself_takes_ten_calls_from_sipp_in_a_row) {
    telephone a(alice, "AUTO_ANSWER=ALL\n" + account(0, alice.number));
    a.wait_until_ready();
    support::sipp caller(
        {.scenario = "uac", .target = "127.0.0.1:5101", .service = alice.number, .calls = 10});
    EXPECT_TRUE(caller.succeeds());
    a.expect_idle();
}

// A caller that has crashed, or a scanner, never acknowledges the answer. Waits out the 10 s of its repeats.
TEST_F(back_to_back, a_call_whose_answer_is_never_acknowledged_is_ended_with_a_bye_after_the_repeats) {
    telephone a(alice, "AUTO_ANSWER=ALL\n" + account(0, alice.number));
    a.wait_until_ready();
    const support::capture wire;
    support::sipp caller(
        {.scenario = "unacknowledged.xml", .target = "127.0.0.1:5101", .service = alice.number});
    ASSERT_TRUE(a.shows("00:00:0"));
    const platform::instant answered = platform::now();
    const support::datagrams byes{.to = support::sipp::port, .beginning = "BYE "};
    ASSERT_TRUE(support::eventually([&] { return wire.count(byes) > 0; }));
    EXPECT_GE(platform::now() - answered, 9500ms);
    EXPECT_GE(wire.count({.to = support::sipp::port, .beginning = "SIP/2.0 200"}), 20U);

    EXPECT_TRUE(a.shows("CALL END"));
    EXPECT_TRUE(a.has("tone", "busy"));
    EXPECT_TRUE(caller.succeeds());
    EXPECT_EQ(wire.count(byes), 1U);
    a.expect_idle();
}

} // namespace
} // namespace office
