/*
 * Makes the payloads of one key press: the caller creates an event from the key and fills a buffer
 * from it until nothing comes back. The event itself counts the payloads made.
 */
#include "media/rfc2833.h"

#include <algorithm>
#include <string_view>

namespace quorin {
namespace {

constexpr std::string_view event_keys = "0123456789*#"; // in the order of their codes
constexpr int samples_per_packet = 160;
constexpr int event_length = 3; // in packets; the last one is then sent twice more
constexpr int packets_per_event = 5;
constexpr uint8_t end_bit = 0x80;
constexpr uint8_t volume_mask = 0x3f;

} // namespace

std::optional<rfc2833_event> rfc2833_create_event(char key) {
    const size_t code = event_keys.find(key);
    if (code == std::string_view::npos)
        return std::nullopt;
    return rfc2833_event{static_cast<uint8_t>(code)};
}

std::optional<int> rfc2833_fill_buffer(rfc2833_event& event, rfc2833_payload& out) {
    if (event.packets >= packets_per_event)
        return std::nullopt;
    ++event.packets;
    // The five payloads give 160, 320, 480, 480 and 480 samples, and the end bit is set from the
    // third on.
    const int duration = std::min(event.packets, event_length) * samples_per_packet;
    const uint8_t end = event.packets >= event_length ? end_bit : 0;
    // The duration goes high byte first: 480 becomes 0x01, 0xe0.
    out = {event.code, static_cast<uint8_t>(end | (event.volume & volume_mask)),
           static_cast<uint8_t>(duration >> 8), static_cast<uint8_t>(duration)};
    return duration;
}

} // namespace quorin
