#include "phone/lines.h"

#include "platform/text.h"

namespace oskel {

bool mul_svr = false;
int inuse_line = 0;
std::string inuse_num;

std::optional<int> line_at(std::string_view text, size_t position) {
    if (position >= text.size() || !is_line(text[position] - '0'))
        return std::nullopt;
    return text[position] - '0';
}

line_number split_line_prefix(std::string_view text) {
    const auto line = line_at(text, 1);
    if (!line || !text.starts_with('#'))
        return {.number = text};
    return {.line = *line, .number = text.substr(2)};
}

std::string with_line_prefix(int line, std::string_view number) {
    return platform::format("#%d", line).append(number);
}

} // namespace oskel
