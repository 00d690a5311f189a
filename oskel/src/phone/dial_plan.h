// The dial plan: rules separated by '|' that say when a number is complete, and how it goes out.
#pragma once

#include <string>
#include <string_view>

#include "phone/dial_rule.h"

namespace oskel {

// What is remembered from one digit of a number to the next.
struct dial_plan_state {
    std::string best_rule;    // the pattern whose literal beginning the number completed last
    std::string matched_rule; // the last pattern that matched while it was the best
    std::string final_rule;   // that rule with its action
};

extern dial_plan_state dial_plan;

void create_dial_plan();

// Forgets the number being dialled.
void dial_plan_buf_clearup();

// The codes that the telephone handles itself: a star and two characters. The locked screens know no other
// rule.
constexpr std::string_view star_rule = "*xx:star_cmd|";

// The built-in star rule, then the configured plan.
std::string get_prefix();

// Called after each digit: anything but `none` means that the number is complete. Without a plan, that of the
// dialling screens: the star rule, the configured plan and the digit map when it is in use.
pattern_match match_dial_rule(std::string_view number);
pattern_match match_dial_rule(std::string_view number, std::string_view plan);

// Lets the first rule that accepts the number rewrite it. A final rule takes the place of the whole plan.
dial_verdict dial_plan_matching(std::string& number, std::string_view plan, std::string_view final_rule);

} // namespace oskel
