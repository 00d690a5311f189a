/*
 * Checks how dialled numbers are matched against patterns, rewritten or refused by a list of
 * rules, and how a digit map is turned into such rules. The tests are tables, so a new case is one
 * more row.
 */
#include "phone/dial_plan.h"

#include <gtest/gtest.h>

#include "phone/digit_map.h"

namespace oskel {
namespace {

TEST(dial_plan, patterns_match_whole_inputs) {
    using enum pattern_match;
    // Input accepted through a dot or a T is reported as open, not full. In [1-35] the range is 1
    // to 3 with a single 5 after it, so 4 fails. A bracket that is never closed matches nothing.
    const struct {
        const char *pattern, *input;
        pattern_match expected;
    } cases[] = {
        {"1[2-4]x", "125", full}, {"1[2-4]x", "155", none}, {"1[4-2]X", "14*", full}, {"[1-35#]", "#", full},
        {"[1-35]", "4", none},    {"xxx", "12", none},      {"xxx", "1234", none},    {"x.", "1", open},
        {"x.", "", none},         {"9.T", "9123", open},    {"9.1", "91", none},      {"xxT", "12", open},
        {"xxT", "123", none},     {"[1-9", "1", none},      {"[]", "]", none},        {"[", "[", none},
    };
    for (const auto& each : cases)
        EXPECT_EQ(match_rule_pattern(each.pattern, each.input), each.expected)
            << each.pattern << " " << each.input;
}

TEST(dial_plan, the_prefix_test_passes_where_the_literal_beginning_ends) {
    const struct {
        const char *pattern, *input;
        bool expected;
    } cases[] = {
        {"00xx", "0", false},     {"00xx", "00", true},    {"00xx", "001", false},   {"0x", "0123", false},
        {"911", "911", true},     {"1[5-3]x", "14", true}, {"1[3-5]x", "16", false}, {"1[3-3]x", "19", true},
        {"1[345]x", "14", false}, {"1[3-5", "14", false},  {"[1-2]0x", "10", true},
    };
    for (const auto& each : cases)
        EXPECT_EQ(matched_prefix(each.pattern, each.input), each.expected)
            << each.pattern << " " << each.input;
}

TEST(dial_plan, the_first_rule_that_accepts_a_number_rewrites_it) {
    const struct {
        std::string rules, number, expected;
    } cases[] = {
        {"9xx:-9", "912", "12"},
        {"xx:+0", "12", "012"},
        {"0x.:-0+0086", "021", "008621"},
        {"0x.:+0086-0", "021", "008621"},
        {"x.:9+1", "95", "195"},
        {"x.:9-9", "95", "95"},
        {"x.:-8|x.:+1", "95", "195"},
        {"-9|+0", "55", "055"},
        {"900:x|x.:", "9001", ""},
        {"[1-3]:+0|9:", "255", "0255"},
        {"", "55", "55"},
        {"9xx:-9", "55", "55"},
        {"9xx:-9|0xx:", "55", "refused"},
        {"9xx:-9||xx:", "55", "refused"},
        {"x.:", "*55", "star code"},
        {"#x:STAR_CMD", "#1", "star code"},
        {"", "*555", "*555"},
    };
    for (const auto& each : cases) {
        std::string number = each.number;
        // The star rule stands before each list, so *55 matches it first. *555 is too long for *xx
        // and passes unchanged.
        const dial_verdict verdict = dial_plan_matching(number, "*xx:star_cmd|" + each.rules, "");
        if (verdict != dial_verdict::accepted)
            number = verdict == dial_verdict::refused ? "refused" : "star code";
        // The verdict has taken the number's place unless it was accepted, so one comparison
        // covers both.
        EXPECT_EQ(number, each.expected) << each.rules;
    }
}

TEST(dial_plan, a_digit_map_becomes_whole_rules) {
    // Each entry is a prefix and a count of further digits: 21,8 gets a leading 0 and eight x, and
    // 0x3 counts as three. A line that is already a rule is kept.
    EXPECT_EQ(parse_dial_plan("21,8\n  0755 Shenzhen, 0x3\n1xx:|\n10,2"),
              "021xxxxxxxx:|0755xxx:|1xx:|010xx:|");
    // The absurd count drops its own line only.
    EXPECT_EQ(parse_dial_plan("21,99999999999\n22,1\n"), "022x:|");
}

} // namespace
} // namespace oskel
