// The digit map: a file of area codes and number lengths that adds rules to the dial plan.
#pragma once

#include <string>
#include <string_view>

namespace oskel {

constexpr size_t max_plan_length = 8191;

// The map's rules, each with a '|' after it.
extern std::string d_plan_b;

// Reads the file. Once that has succeeded, later calls do nothing.
void load_digit_map();

bool use_load_digit_map();

// The map's rules followed by those of `plan`.
std::string get_digit_map(std::string_view plan);

// The rules for a file's text: the line "21,8" gives "021xxxxxxxx:|", and a line without a comma is taken
// as it is.
std::string parse_dial_plan(std::string_view file_text);

} // namespace oskel
