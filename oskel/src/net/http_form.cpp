#include "net/http_form.h"

#include <cerrno>
#include <charconv>

#include "net/http_log.h"
#include "platform/text.h"

namespace oskel {
namespace {

constexpr char delete_character = 0x7f;

std::string escaped(char c) { return platform::format("%%%02X", static_cast<unsigned char>(c)); }

bool is_unreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

std::string _encode_string(std::string_view text) {
    std::string encoded;
    for (const char c : text) {
        if (is_unreserved(c))
            encoded += c;
        else
            encoded += c == ' ' ? "+" : escaped(c);
    }
    return encoded;
}

std::string _encode_content(std::string_view name, std::string_view value) {
    return _encode_string(name) + "=" + _encode_string(value);
}

} // namespace

bool _encode_contents(std::string_view name, std::string_view value, std::string& body, size_t size) {
    const std::string pair = (body.empty() ? "" : "&") + _encode_content(name, value);
    if (body.size() + pair.size() >= size)
        return recv_error(EMSGSIZE);
    body += pair;
    return true;
}

std::vector<httpc_var> _httpc_parse_content(std::string_view form) {
    std::vector<httpc_var> pairs;
    for (const auto pair : platform::split(form, '&')) {
        if (!pair.empty())
            pairs.push_back(
                {url_decode(platform::before(pair, '=')), url_decode(platform::after(pair, '='))});
    }
    return pairs;
}

std::string url_decode(std::string_view text) {
    std::string decoded;
    for (size_t at = 0; at < text.size(); ++at) {
        const std::string_view digits = text.substr(at + 1, 2);
        uint8_t byte = 0;
        if (text[at] == '%' && digits.size() == 2 &&
            std::from_chars(digits.begin(), digits.end(), byte, 16).ptr == digits.end()) {
            decoded += static_cast<char>(byte);
            at += digits.size();
        } else {
            decoded += text[at] == '+' ? ' ' : text[at];
        }
    }
    return decoded;
}

std::string url_escape_controls(std::string_view text) {
    std::string safe;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= ' ' || c == delete_character)
            safe += escaped(c);
        else
            safe += c;
    }
    return safe;
}

} // namespace oskel
