#include "platform/text.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace platform {

std::string format(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    std::string text = vformat(pattern, arguments);
    va_end(arguments);
    return text;
}

std::string vformat(const char* pattern, va_list arguments) {
    char usual[1024]; // most texts fit, SIP messages too, and are then expanded only once
    va_list copy;
    va_copy(copy, arguments);
    const auto length = static_cast<size_t>(std::max(vsnprintf(usual, sizeof usual, pattern, copy), 0));
    va_end(copy);
    if (length < sizeof usual)
        return {usual, length};

    std::string text(length, '\0');
    vsnprintf(text.data(), length + 1, pattern, arguments);
    return text;
}

std::string cut(std::string_view text, size_t limit) { return std::string(text.substr(0, limit)); }

std::string_view tail(std::string_view text, size_t position) {
    return text.substr(std::min(position, text.size()));
}

std::string_view before(std::string_view text, char separator) {
    return text.substr(0, text.find(separator));
}

std::string_view after(std::string_view text, char separator) {
    return tail(text, before(text, separator).size() + 1);
}

std::string_view trim(std::string_view text) {
    constexpr std::string_view white_space = " \t\r\n";
    text = tail(text, text.find_first_not_of(white_space));
    return text.substr(0, text.find_last_not_of(white_space) + 1);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces{before(text, separator)};
    while (pieces.back().size() < text.size()) {
        text = after(text, separator);
        pieces.push_back(before(text, separator));
    }
    return pieces;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    for (size_t at = 0; !from.empty() && (at = text.find(from)) != std::string_view::npos;) {
        result.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    result.append(text);
    return result;
}

// Most texts compared are equal as they stand, or differ in length.
bool equals_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t at = 0; at < a.size(); ++at) {
        if (a[at] != b[at] && to_lower(a[at]) != to_lower(b[at]))
            return false;
    }
    return true;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return equals_nocase(text.substr(0, prefix.size()), prefix);
}

int to_int(std::string_view text, int base) {
    const long long value = strtoll(std::string(text).c_str(), nullptr, base);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace platform
