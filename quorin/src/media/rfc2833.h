// The payloads of an RFC 2833 telephone event, for the body of an INFO.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace quorin {

struct rfc2833_event {
    uint8_t code;
    int packets = 0; // made so far
    uint8_t volume = 7;
};

using rfc2833_payload = std::array<uint8_t, 4>;

// Nothing for a character other than a digit, '*' and '#'.
std::optional<rfc2833_event> rfc2833_create_event(char key);

// Writes the event's next payload and gives its duration; nothing after the fifth.
std::optional<int> rfc2833_fill_buffer(rfc2833_event& event, rfc2833_payload& out);

} // namespace quorin
