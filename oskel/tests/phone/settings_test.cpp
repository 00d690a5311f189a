/*
 * Writes /etc/syscfg under a scratch root for each table row and compares what one settings getter
 * returns, covering defaults and keys that overrule others.
 */
#include "phone/settings.h"

#include <gtest/gtest.h>

#include "phone/lines.h"
#include "support/scratch.h"

namespace oskel {
namespace {

TEST(settings, getters_have_their_defaults_and_exceptions) {
    const auto two_lines = [] { return static_cast<int>(is_mul_svr()); };
    // mul_svr is refreshed from the row's own file first, or a row could be judged by the line
    // mode of the row before.
    const auto forwarding = [] {
        mul_svr = is_mul_svr();
        return uncnd_fw_set();
    };
    // The result is a mask, 1 for contact 2 and 2 for contact 3. A type without a number does not
    // count, so the rows below give 2, then 3 once both have one; without TELLINE=2 contact 3 is
    // ignored and gives 0.
    const std::string line_2_forwards = "SIP_CONTACT3_FORWARD_TYPE=1\nSIP_CONTACT3_FORWARD_NUMBER=5\n";
    const struct {
        std::string file;
        int (*getter)();
        int expected;
    } cases[] = {
        {"TELLINE=1", two_lines, 0},
        {"TELLINE=2\nENDPOINT_TYPE=H323", two_lines, 0},
        {"AUTO_DIAL_TIME=2", auto_dial_time, 5},
        {"AUTO_DIAL_TIME=3", auto_dial_time, 3},
        {"AUTO_DIAL_TIME=3\nAUTO_DIAL_DISABLE=1", auto_dial_time, -1},
        {line_2_forwards, forwarding, 0},
        {line_2_forwards + "TELLINE=2\nSIP_CONTACT2_FORWARD_TYPE=1", forwarding, 2},
        {line_2_forwards + "TELLINE=2\nSIP_CONTACT2_FORWARD_TYPE=1\nSIP_CONTACT2_FORWARD_NUMBER=5",
         forwarding, 3},
        {"ENDPOINT_TYPE=H323\nH323_FORWARD_ENABLE=1\nH323_CFU_NUMBER=5", forwarding, 1},
    };
    const support::scratch_root root;
    for (const auto& each : cases) {
        root.write("/etc/syscfg", each.file);
        EXPECT_EQ(each.getter(), each.expected) << each.file;
    }
}

} // namespace
} // namespace oskel
