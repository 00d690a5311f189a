// The text operations that both programs need.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The one place where formats are expanded. Text from outside is an argument, never the format.
[[gnu::format(printf, 1, 2)]] std::string format(const char* pattern, ...);
[[gnu::format(printf, 1, 0)]] std::string vformat(const char* pattern, va_list arguments);

// The first `limit` bytes of the text.
std::string cut(std::string_view text, size_t limit);

// The text from `position` on; empty when the text is shorter than that.
std::string_view tail(std::string_view text, size_t position);

// The text up to the first `separator`; all of it when there is none.
std::string_view before(std::string_view text, char separator);

// The text after the first `separator`; empty when there is none.
std::string_view after(std::string_view text, char separator);

// Without the blanks, tabs and line ends at both ends.
std::string_view trim(std::string_view text);

// Every piece between separators, the empty ones too.
std::vector<std::string_view> split(std::string_view text, char separator);

std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// Case means ASCII case, whatever the locale.
constexpr char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool equals_nocase(std::string_view a, std::string_view b);
bool starts_with_nocase(std::string_view text, std::string_view prefix);

// The leading number of the text as `atoi` reads it, but clamped instead of overflowing. Base 0 also takes
// hexadecimal and octal.
int to_int(std::string_view text, int base = 10);

// A C library's text, which may be null.
inline std::string_view or_empty(const char* text) { return text ? text : ""; }

inline std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view text_of(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace platform
