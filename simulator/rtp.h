// One RTP stream in both directions: G.711 voice (RFC 3551) and telephone events (RFC 2833).
#pragma once

#include <netinet/in.h>

#include <deque>
#include <optional>
#include <span>

#include "simulator/sound.h"

namespace phonesim {

enum class codec { ulaw, alaw };

struct voice_format {
    codec law;
    uint8_t payload_type;
    size_t packet_size; // in samples
};

class rtp_stream {
public:
    // Binds `wanted` when it has an address and a port and is free, else a free even port of the address from
    // which this machine reaches `towards`.
    static std::optional<rtp_stream> open(const sockaddr_in& towards, const sockaddr_in& wanted = {});

    sockaddr_in local{};
    sockaddr_in remote{};               // nothing is sent while it has no address
    std::optional<voice_format> format; // nor without a format

    // Each of these is called once for every frame of time. `send` takes nothing while the channel is off,
    // and then sends no event either.
    frame receive();
    void send(const std::optional<frame>& sound);

    // False for a character that is no telephone event.
    bool queue_digit(uint8_t payload_type, char digit);

    // The digits received since the last call.
    std::string take_digits() { return std::exchange(digits_, {}); }

private:
    struct event {
        uint8_t payload_type;
        uint8_t code;
        uint32_t timestamp = 0;
        size_t frames_sent = 0;
    };

    void handle_packet(std::span<const uint8_t> packet);
    void send_event_packet();
    void send_voice(const voice_format& voice, const frame& sound);
    void send_packet(uint8_t payload_type, bool marker, uint32_t timestamp, std::string_view payload);

    unique_fd socket_;

    std::deque<int16_t> jitter_buffer_;
    bool is_playing_ = false;
    std::optional<uint32_t> last_event_timestamp_;
    std::string digits_;

    uint32_t source_ = 0;
    uint32_t clock_ = 0; // the timestamp of the present frame
    uint16_t sequence_ = 0;
    bool is_talking_ = false;
    std::string unsent_; // coded samples that do not fill a packet yet
    std::deque<event> events_;
};

} // namespace phonesim
