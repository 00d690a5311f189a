/*
 * Reads the address from left to right, each helper shortening the text by what it took, and
 * returns it in network byte order.
 */
#include "runtime/sock_aton.h"

#include <cctype>
#include <charconv>

namespace oskel {
namespace {

// Each of these removes what it has read from the text.
template <typename Number>
bool take_number(std::string_view& text, Number& number) {
    // The type sets the range: 256 does not fit a byte, nor 70000 a port, and both fail, as does a
    // missing number.
    const auto [end, error] = std::from_chars(text.begin(), text.end(), number);
    text = {end, text.end()};
    return error == std::errc();
}

bool take_sign(std::string_view& text, char sign) {
    const bool found = text.starts_with(sign);
    text.remove_prefix(found);
    return found;
}

} // namespace

std::optional<sockaddr_in> sock_aton(std::string_view text) {
    if (!text.empty() && isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);

    uint32_t host = 0;
    for (size_t index = 0; index < sizeof host; ++index) {
        uint8_t byte = 0;
        if ((index > 0 && !take_sign(text, '.')) || !take_number(text, byte))
            return std::nullopt;
        host = host << 8 | byte;
    }
    // Without a colon the port stays 0; a colon with no number after it fails the whole address.
    uint16_t port = 0;
    if (take_sign(text, ':') && !take_number(text, port))
        return std::nullopt;
    return sockaddr_in{
        .sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(host)}, .sin_zero = {}};
}

} // namespace oskel
