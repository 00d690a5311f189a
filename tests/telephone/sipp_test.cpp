#include "office.h"
#include "support/sipp.h"

namespace office {
namespace {

using back_to_back = fixture;

// Each call comes while the line still shows the end of the last one.
TEST_F(back_to_back, a_telephone_that_answers_by_itself_takes_ten_calls_from_sipp_in_a_row) {
    telephone a(alice, "AUTO_ANSWER=ALL\n" + account(0, alice.number));
    a.wait_until_ready();
    support::sipp caller(
        {.scenario = "uac", .target = "127.0.0.1:5101", .service = alice.number, .calls = 10});
    EXPECT_TRUE(caller.succeeds());
    a.expect_idle();
}

} // namespace
} // namespace office
