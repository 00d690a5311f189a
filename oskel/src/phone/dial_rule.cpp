#include "phone/dial_rule.h"

#include <algorithm>

#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

using platform::after;
using platform::before;
using platform::tail;

constexpr size_t max_pattern_length = 127;

bool holds(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

bool begins_with_wildcard(std::string_view text) { return text.starts_with('x') || text.starts_with('X'); }

// Removes one character or one whole set from the front. A set that is never closed runs to the end.
std::string_view take_element(std::string_view& pattern) {
    const size_t length = pattern.starts_with('[') ? before(pattern, ']').size() + 1 : 1;
    const std::string_view element = pattern.substr(0, length);
    pattern = tail(pattern, length);
    return element;
}

bool between(int value, int bound, int other_bound) {
    return std::min(bound, other_bound) <= value && value <= std::max(bound, other_bound);
}

bool set_contains(std::string_view members, char c) {
    while (!members.empty()) {
        const bool range = members.size() >= 3 && members[1] == '-';
        if (between(c, members[0], members[range ? 2 : 0]))
            return true;
        members.remove_prefix(range ? 3 : 1);
    }
    return false;
}

// The prefix test knows only sets that are one decimal range.
bool range_contains(std::string_view members, char c) {
    const int first = platform::to_int(before(members, '-'));
    const int second = platform::to_int(after(members, '-'));
    return holds(members, '-') && (first == second || between(c - '0', first, second));
}

bool element_takes(std::string_view element, char c, bool (*contains)(std::string_view, char)) {
    if (element.starts_with('['))
        return element.ends_with(']') && contains(element.substr(1, element.size() - 2), c);
    return begins_with_wildcard(element) || element.front() == c;
}

// Advances both until one of them ends or the pattern is at a '.'. False on a mismatch.
bool walk(std::string_view& pattern, std::string_view& input) {
    for (; !pattern.empty() && !input.empty() && pattern.front() != '.'; input.remove_prefix(1)) {
        if (!element_takes(take_element(pattern), input.front(), set_contains))
            return false;
    }
    return true;
}

// A pattern without an 'x' is only the beginning of a number.
bool get_matching_prefix(std::string_view pattern, std::string_view number) {
    if (match_rule_pattern(pattern, number) != pattern_match::none)
        return true;
    return !holds(pattern, 'x') && walk(pattern, number) && pattern.empty();
}

bool is_plain_rule(std::string_view pattern) {
    return pattern.find_first_of("xX[") == std::string_view::npos;
}

bool pattern_accepts(std::string_view pattern, std::string_view number) {
    return is_plain_rule(pattern) ? number.starts_with(pattern) : get_matching_prefix(pattern, number);
}

struct rewrite {
    std::string_view keep;
    std::string_view strip;
    std::string_view add;
};

rewrite parse_action(std::string_view action) {
    const std::string_view head = before(action, '-');
    const std::string_view rest = after(action, '-');
    if (action.starts_with('-'))
        return {.keep = {}, .strip = before(rest, '+'), .add = after(rest, '+')};
    return {.keep = before(head, '+'), .strip = rest, .add = after(head, '+')};
}

bool digits_normal_process(const rewrite& parts, std::string& number) {
    if (!number.starts_with(parts.keep) || !number.starts_with(parts.strip)) {
        checkpoint(0);
        return false;
    }
    number.replace(0, parts.keep.empty() ? parts.strip.size() : 0, parts.add);
    return true;
}

} // namespace

std::string_view rule_pattern(std::string_view rule) {
    return holds(rule, ':') ? before(rule, ':').substr(0, max_pattern_length) : std::string_view();
}

pattern_match match_rule_pattern(std::string_view pattern, std::string_view input) {
    if (!walk(pattern, input))
        return pattern_match::none;
    if (pattern.empty() && input.empty())
        return pattern_match::full;
    return pattern == "." || pattern == ".T" || pattern == "T" ? pattern_match::open : pattern_match::none;
}

bool matched_prefix(std::string_view pattern, std::string_view input) {
    std::string_view element;
    for (; !pattern.empty() && !input.empty(); input.remove_prefix(1)) {
        element = take_element(pattern);
        if (!element_takes(element, input.front(), range_contains))
            return false;
    }
    return !begins_with_wildcard(element) && (pattern.empty() || begins_with_wildcard(pattern));
}

dial_verdict apply_dial_rule(std::string_view rule, std::string& number) {
    const bool has_pattern = holds(rule, ':');
    if (!pattern_accepts(rule_pattern(rule), number))
        return dial_verdict::refused;

    const std::string_view action = has_pattern ? after(rule, ':') : rule;
    if (digits_normal_process(parse_action(action), number))
        return dial_verdict::accepted;
    if (has_pattern && begins_with_wildcard(action)) {
        number.clear();
        return dial_verdict::accepted;
    }
    if (!platform::starts_with_nocase(action, "star_cmd"))
        return dial_verdict::refused;
    dlog(0, "star cmd");
    return dial_verdict::star_code;
}

} // namespace oskel
