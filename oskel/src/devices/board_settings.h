// The settings that describe a board: its lines, polarities and gains.
#pragma once

#include <optional>
#include <string_view>

namespace oskel {

// A 32-bit value in decimal, hexadecimal (0x) or octal (0). Nothing when the key is unset or empty.
std::optional<int> board_setting(std::string_view key);

} // namespace oskel
