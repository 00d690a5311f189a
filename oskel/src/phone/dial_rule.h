// One rule of a dial plan: "pattern:action", or an action alone.
//
// A pattern has one element for each dialled character: a literal, 'x' for any, or a set such as [1-35].
// A final '.' takes whatever follows, and a final 'T' marks the end of the input.
// An action is "keep+add" or "-strip+add", each part optional; "x" empties the number, and "star_cmd" marks
// a code that the telephone handles itself.
#pragma once

#include <string>
#include <string_view>

namespace oskel {

enum class pattern_match { none, full, open };
enum class dial_verdict { refused, accepted, star_code };

// Empty for an action alone.
std::string_view rule_pattern(std::string_view rule);

pattern_match match_rule_pattern(std::string_view pattern, std::string_view input);

// True when the input has just reached the end of the pattern's literal beginning.
bool matched_prefix(std::string_view pattern, std::string_view input);

// Rewrites a number that it accepts, and leaves any other alone.
dial_verdict apply_dial_rule(std::string_view rule, std::string& number);

} // namespace oskel
