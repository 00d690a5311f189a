// The telephone's lines in multi-server mode, where each line is an account on a server of its own and a
// number crosses the agent link with '#' and its line's digit in front.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace oskel {

extern bool mul_svr;
extern int inuse_line; // of the current call; 0 for none
extern std::string inuse_num;

// Line 1 until a call has another.
inline int current_line() { return inuse_line != 0 ? inuse_line : 1; }

// A line is named by one digit.
constexpr bool is_line(int line) { return line >= 1 && line <= 9; }

// The line's place in a set of lines; 0 for a number that is no line.
constexpr uint32_t line_bit(int line) { return is_line(line) ? 1U << (line - 1) : 0; }

// The line that the character at `position` names. Nothing when it names none or the text is too short.
std::optional<int> line_at(std::string_view text, size_t position);

struct line_number {
    int line = 0;
    std::string_view number;
};

// "#2555" is 555 on line 2. A text without such a prefix is all number, on line 0.
line_number split_line_prefix(std::string_view text);

std::string with_line_prefix(int line, std::string_view number);

} // namespace oskel
