/*
 * Carries one stream of G.711 sound and telephone events over a non-blocking UDP socket. Once per
 * frame, receive() empties the socket into the jitter buffer and takes one frame from it, while
 * send() either cuts coded voice into packets or sends one packet of the event at the head of the
 * queue. Both kinds take their timestamps from clock_, which send() moves on by a frame even when
 * nothing goes out, so skipping a call would shift the stream against time.
 */
#include "simulator/rtp.h"

#include <algorithm>

// The library's headers do not include what they need.
#include <spandsp/telephony.h>

#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>

#include "platform/random.h"
#include "platform/text.h"
#include "platform/unix_socket.h"

namespace phonesim {
namespace {

using platform::as_sockaddr;

// Below the ports that the kernel hands out, so the odd neighbour that a peer sends RTCP to stays unused.
constexpr uint16_t first_port = 16384;
// The ports drawn run from 16384 to 16384 + 2 * 8191 = 32766, so the highest odd neighbour is
// 32767.
constexpr uint16_t port_pairs = 8192;
constexpr int bind_attempts = 100;

constexpr size_t header_size = 12;
constexpr uint8_t version_2 = 0x80;
constexpr uint8_t marker_bit = 0x80;
constexpr uint8_t ulaw_type = 0;
constexpr uint8_t alaw_type = 8;
constexpr uint8_t first_dynamic_type = 96;

// 480 samples, or 60 ms, must gather before sound starts.
constexpr size_t playout_delay = 3 * frame_size;
constexpr size_t jitter_capacity = 25 * frame_size;

// A character's position is its event code: '*' is 10, '#' is 11 and 'A' is 12.
constexpr std::string_view event_digits = "0123456789*#ABCD";
constexpr size_t event_size = 4;
constexpr size_t event_frames = 5;
constexpr size_t event_end_repeats = 2;
constexpr uint8_t event_end_bit = 0x80;
constexpr uint8_t event_volume = 10;

uint32_t big_endian(std::span<const uint8_t> bytes) {
    uint32_t value = 0;
    for (const uint8_t byte : bytes)
        value = value << 8 | byte;
    return value;
}

void append_big_endian(std::string& out, uint32_t value, int size) {
    while (size-- > 0)
        out += static_cast<char>(value >> 8 * size);
}

// Connecting a UDP socket sends nothing; it only makes the kernel choose a route and with it a
// source address. Without a route the loopback address stays. The port read back is the probe's,
// so the caller must set its own.
sockaddr_in own_address_towards(const sockaddr_in& peer) {
    sockaddr_in own{
        .sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}, .sin_zero = {}};
    socklen_t length = sizeof own;
    const unique_fd probe(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (connect(probe.get(), as_sockaddr(peer), sizeof peer) == 0)
        getsockname(probe.get(), as_sockaddr(own), &length);
    return own;
}

// Without the contributing sources, the extension and the padding. Empty for what is not RTP.
std::span<const uint8_t> payload_of(std::span<const uint8_t> packet) {
    if (packet.size() < header_size || (packet[0] & 0xc0) != version_2)
        return {};
    // The low four bits count the contributing sources, of four bytes each: 0x82 gives 12 + 8 =
    // 20.
    size_t start = header_size + 4 * (packet[0] & 0x0f);
    // The extension's length is in 32-bit words and excludes its own four bytes. If even those do
    // not fit, adding 4 puts start past the end, and the check below rejects the packet.
    if (packet[0] & 0x10)
        start += 4 + (start + 4 <= packet.size() ? 4 * big_endian(packet.subspan(start + 2, 2)) : 0);
    const size_t padding = packet[0] & 0x20 ? packet.back() : 0;
    // Must precede the subtraction, which would wrap around for a packet shorter than it claims.
    if (start + padding > packet.size())
        return {};
    return packet.subspan(start, packet.size() - start - padding);
}

} // namespace

std::optional<rtp_stream> rtp_stream::open(const sockaddr_in& towards, const sockaddr_in& wanted) {
    rtp_stream stream;
    stream.source_ = platform::random_u32();
    stream.socket_.reset(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // One attempt only; a failed bind leaves the socket unbound, so the loop below can go on using
    // it.
    if (wanted.sin_port != 0 && wanted.sin_addr.s_addr != INADDR_ANY) {
        stream.local = wanted;
        stream.local.sin_family = AF_INET;
        if (bind(stream.socket_.get(), as_sockaddr(stream.local), sizeof stream.local) == 0)
            return stream;
    }
    stream.local = own_address_towards(towards);
    for (int attempt = 0; attempt < bind_attempts; ++attempt) {
        stream.local.sin_port = htons(first_port + 2 * (platform::random_u32() % port_pairs));
        if (bind(stream.socket_.get(), as_sockaddr(stream.local), sizeof stream.local) == 0)
            return stream;
    }
    return std::nullopt;
}

// Packets are played in the order in which they come.
void rtp_stream::handle_packet(std::span<const uint8_t> packet) {
    const auto payload = payload_of(packet);
    if (payload.empty())
        return;
    // The first packet of an event has the marker set, so 0xe5 must still be read as type 101.
    const uint8_t type = packet[1] & ~marker_bit;
    // A full buffer drops the whole packet. The size is checked before adding, so the buffer can
    // pass its capacity by less than one packet.
    if ((type == ulaw_type || type == alaw_type) && jitter_buffer_.size() < jitter_capacity) {
        for (const uint8_t code : payload)
            jitter_buffer_.push_back(type == ulaw_type ? ulaw_to_linear(code) : alaw_to_linear(code));
    } else if (type >= first_dynamic_type && payload.size() == event_size &&
               payload[0] < event_digits.size()) {
        const uint32_t timestamp = big_endian(packet.subspan(4, 4)); // the same in all packets of an event
        // The empty optional differs from any number, so a first event with timestamp 0 counts
        // too.
        if (std::exchange(last_event_timestamp_, timestamp) != timestamp)
            digits_ += event_digits[payload[0]];
    }
}

frame rtp_stream::receive() {
    uint8_t packet[2048];
    // Ends on the error that an empty socket gives; an empty datagram returns 0 and does not stop
    // the loop.
    for (ssize_t size = 0; (size = recv(socket_.get(), packet, sizeof packet, 0)) >= 0;)
        handle_packet({packet, static_cast<size_t>(size)});

    frame sound{};
    // Starting takes three frames, going on takes one. After running dry it stays silent until
    // three have gathered again, rather than stuttering.
    is_playing_ = jitter_buffer_.size() >= (is_playing_ ? frame_size : playout_delay);
    if (is_playing_) {
        std::copy_n(jitter_buffer_.begin(), frame_size, sound.begin());
        jitter_buffer_.erase(jitter_buffer_.begin(), jitter_buffer_.begin() + frame_size);
    }
    return sound;
}

bool rtp_stream::queue_digit(uint8_t payload_type, char digit) {
    const size_t code = event_digits.find(digit);
    if (code != std::string_view::npos)
        events_.push_back({payload_type, static_cast<uint8_t>(code)});
    return code != std::string_view::npos;
}

void rtp_stream::send_packet(uint8_t payload_type, bool marker, uint32_t timestamp,
                             std::string_view payload) {
    // Returning before sequence_ moves means that unsent packets leave no gap in the numbers.
    if (remote.sin_addr.s_addr == INADDR_ANY)
        return;
    std::string packet{static_cast<char>(version_2),
                       static_cast<char>(payload_type | (marker ? marker_bit : 0))};
    append_big_endian(packet, sequence_++, 2);
    append_big_endian(packet, timestamp, 4);
    append_big_endian(packet, source_, 4);
    packet += payload;
    sendto(socket_.get(), packet.data(), packet.size(), 0, as_sockaddr(remote), sizeof remote);
}

void rtp_stream::send_event_packet() {
    event& digit = events_.front();
    // One packet per frame, seven in all: the duration grows from 160 to 800 samples, then the
    // packet with the end bit is repeated twice in case it gets lost.
    const size_t frames = ++digit.frames_sent;
    if (frames == 1)
        digit.timestamp = clock_;
    std::string payload{static_cast<char>(digit.code),
                        static_cast<char>(event_volume | (frames >= event_frames ? event_end_bit : 0))};
    append_big_endian(payload, std::min(frames, event_frames) * frame_size, 2);
    send_packet(digit.payload_type, frames == 1, digit.timestamp, payload);
    if (frames == event_frames + event_end_repeats)
        events_.pop_front();
}

void rtp_stream::send_voice(const voice_format& voice, const frame& sound) {
    for (const int16_t sample : sound)
        unsent_ +=
            static_cast<char>(voice.law == codec::ulaw ? linear_to_ulaw(sample) : linear_to_alaw(sample));
    // The timestamp is that of the oldest unsent sample. With packets of 240, the frame at clock
    // 160 finds 320 samples waiting and sends 160 + 160 - 320 = 0; the next one sends 240. A
    // packet size of zero would never end the loop.
    for (; unsent_.size() >= voice.packet_size; unsent_.erase(0, voice.packet_size))
        send_packet(voice.payload_type, !std::exchange(is_talking_, true),
                    clock_ + frame_size - unsent_.size(), unsent_.substr(0, voice.packet_size));
}

// An event takes the place of the voice for as long as it lasts. A channel that is off drops its events as
// well: they are RTP too.
void rtp_stream::send(const std::optional<frame>& sound) {
    if (!sound)
        events_.clear();
    if (events_.empty() && sound && format) {
        send_voice(*format, *sound);
    } else {
        // The next voice packet then carries the marker, and no samples from before the pause are
        // joined to those after it.
        is_talking_ = false;
        unsent_.clear();
    }
    if (!events_.empty())
        send_event_packet();
    clock_ += frame_size;
}

} // namespace phonesim
