#include "phone/dial_plan.h"

#include "phone/digit_map.h"
#include "phone/settings.h"
#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

constexpr size_t max_prefix_length = 255;

pattern_match try_rule(std::string_view rule, std::string_view number) {
    const std::string_view pattern = rule_pattern(rule);
    if (pattern.empty())
        return pattern_match::none;
    if (matched_prefix(pattern, number))
        dial_plan.best_rule = pattern;

    const pattern_match match = match_rule_pattern(pattern, number);
    if (match == pattern_match::none)
        return match;
    dlog(0, "Matched success!");
    if (dial_plan.best_rule == pattern) {
        dial_plan.matched_rule = pattern;
        dial_plan.final_rule = rule;
    }
    return match;
}

} // namespace

dial_plan_state dial_plan;

void create_dial_plan() {
    dial_plan_buf_clearup();
    load_digit_map();
}

void dial_plan_buf_clearup() { dial_plan = {}; }

std::string get_prefix() {
    return platform::cut(std::string(star_rule) + get_dial_plan().value_or(""), max_prefix_length);
}

pattern_match match_dial_rule(std::string_view number) {
    std::string plan = get_prefix();
    if (use_load_digit_map())
        plan = platform::cut(plan + "|" + d_plan_b, max_plan_length);
    return match_dial_rule(number, plan);
}

pattern_match match_dial_rule(std::string_view number, std::string_view plan) {
    pattern_match result = pattern_match::none;
    for (const auto rule : platform::split(plan, '|')) {
        if (const pattern_match match = try_rule(rule, number); match != pattern_match::none)
            result = match;
    }

    // A rule with a longer literal beginning holds the number back until it has matched itself.
    if (dial_plan.matched_rule != dial_plan.best_rule)
        return pattern_match::none;
    dial_plan.matched_rule.clear();
    dial_plan.best_rule.clear();
    return result;
}

dial_verdict dial_plan_matching(std::string& number, std::string_view plan, std::string_view final_rule) {
    if (!final_rule.empty())
        plan = final_rule;
    if (plan.empty())
        return dial_verdict::refused;
    dlog(0, "dial plan: %s input: %s", std::string(plan).c_str(), number.c_str());

    int separators_passed = 0;
    for (; !plan.empty() && !plan.starts_with('|'); plan = platform::after(plan, '|')) {
        const std::string_view rule = platform::before(plan, '|');
        if (const dial_verdict verdict = apply_dial_rule(rule, number); verdict != dial_verdict::refused)
            return verdict;
        if (rule.size() < plan.size())
            ++separators_passed;
    }
    // The star rule alone, or with a single configured rule, bars no number.
    return separators_passed == 1 ? dial_verdict::accepted : dial_verdict::refused;
}

} // namespace oskel
