// Dial plans, digit maps and the numbers dialled under them.
//
//     @plan 9xx:-9|0x.:   the setting
//     @map                the body is the digit map's file
//     @dial 911           digit by digit, as the dialling screen does it
#include "harness/target.h"
#include "phone/dial_plan.h"
#include "phone/digit_map.h"
#include "platform/syscfg.h"
#include "platform/text.h"

namespace fuzz {
namespace {

using namespace oskel;

constexpr size_t max_digits = 40;

void dial(std::string_view digits) {
    dial_plan_buf_clearup();
    std::string number;
    for (const char digit : digits.substr(0, max_digits)) {
        number += digit;
        if (match_dial_rule(number) != pattern_match::none)
            break;
    }
    dial_plan_matching(number, get_digit_map(get_prefix()), dial_plan.final_rule);
}

// Within a plan, a read past the end of a rule would go unnoticed.
void try_each_rule(std::string_view plan, std::string_view digits) {
    const tight_copy input(digits);
    for (const std::string_view rule : platform::split(plan, '|')) {
        const tight_copy pattern(rule_pattern(rule));
        match_rule_pattern(pattern.text(), input.text());
        matched_prefix(pattern.text(), input.text());
        std::string number(digits);
        apply_dial_rule(tight_copy(rule).text(), number);
    }
}

struct telephone_with_a_map {
    telephone_with_a_map() {
        root.write("/tmp/digit_map", "21,8\n");
        platform::setsyscfg("USE_LOADED_DIGIT_MAP", "1");
        load_digit_map();
    }

    support::scratch_root root;
};

} // namespace

void run(std::string_view input) {
    lasting<telephone_with_a_map>();
    d_plan_b.clear();
    std::string_view plan;
    for (const step& next : steps_of(input)) {
        if (next.verb == "plan") {
            plan = next.argument;
        } else if (next.verb == "map") {
            d_plan_b = parse_dial_plan(tight_copy(next.body).text());
        } else if (next.verb == "dial") {
            platform::setsyscfg("DIAL_PLAN", plan);
            dial(next.argument);
            try_each_rule(plan, next.argument);
        }
    }
}

} // namespace fuzz
