// The media gateway's protocol: its codes, its records and their form on the wire. Numbers are little-endian;
// addresses and ports are in network order.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorin {

// The first byte of a message. A reply with any code but its request's own carries a text with the reason.
enum mg_code : uint8_t {
    MG_GET_INFO = 1,
    MG_GET_INFO_OK = 2,
    MG_OPEN_CHANNEL = 3,
    MG_OPEN_CHANNEL_OK = 4,
    MG_SET_CHANNEL_INFO = 5,
    MG_SET_CHANNEL_INFO_OK = 6,
    MG_SET_CHANNEL_ENABLE = 7,
    MG_SET_CHANNEL_ENABLE_OK = 8,
    MG_CLOSE_CHANNEL = 9,
    MG_CLOSE_CHANNEL_OK = 10,
    MG_SEND_EVENT = 13,
    MG_SEND_EVENT_OK = 14,
    MG_SET_SESSION_ATTR = 15,
    MG_SET_SESSION_ATTR_OK = 16,
};

enum mg_channel_mode : uint8_t { MG_CHANNEL_OFF = 0, MG_CHANNEL_ON = 1, MG_CHANNEL_CONFERENCE = 2 };

enum mg_device_type : uint8_t { MG_DEV_AUDIO = 1, MG_DEV_VIDEO = 2, MG_DEV_INPUT = 3, MG_DEV_DATA = 4 };

// Its data is the telephone-event payload type and the digit's character.
constexpr uint8_t MG_EVENT_DTMF = 6;

constexpr uint8_t no_payload_type = 255;

// Of devices in a gateway, and of formats in a device. A decoder keeps no more.
constexpr size_t mg_max_items = 16;

constexpr size_t mg_endpoint_size = 6;
constexpr size_t media_fmt_size = 51;
constexpr size_t channel_info_size = 33; // without a format

using mg_endpoint = std::optional<sockaddr_in>;

struct media_fmt {
    std::string name; // 32 characters of it travel
    uint8_t payload_type = 0;
    uint32_t bit_rate = 0;
    uint32_t clock_rate = 0;
    uint16_t bytes_per_frame = 0;
    uint16_t samples_per_frame = 0;
    uint16_t frames_per_packet = 0;
    uint16_t ms_per_frame = 0;

    bool operator==(const media_fmt&) const = default;
};

struct channel_info {
    uint32_t channel_id = 0;
    uint32_t channel_class = 0;
    uint8_t channel_flags = 0;
    mg_endpoint local_rtp;
    mg_endpoint local_rtcp;
    mg_endpoint remote_rtp;
    mg_endpoint remote_rtcp;
    std::optional<media_fmt> format;
};

struct device_info {
    mg_device_type type = MG_DEV_AUDIO;
    std::string name;
    std::vector<media_fmt> formats;
};

struct media_gateway_info {
    std::string name;
    uint16_t gateway_tag = 0; // on the wire its high byte is the number of devices
    std::vector<device_info> devices;
};

// Whether they are the same format: by payload type, when `a` has one, or by name.
bool media_fmt_compare(const media_fmt& a, const media_fmt& b);

// An encoder gives the number of bytes written, a decoder the number consumed; nothing on failure.

std::optional<size_t> encode_sin(const mg_endpoint& endpoint, std::span<uint8_t> out);
std::optional<size_t> encode_media_fmt(const media_fmt& format, std::span<uint8_t> out);
std::optional<size_t> encode_channel_info(const channel_info& channel, std::span<uint8_t> out);
std::optional<size_t> encode_device_info(const device_info& device, std::span<uint8_t> out);
std::optional<size_t> encode_media_gateway_info(const media_gateway_info& gateway, std::span<uint8_t> out);

mg_endpoint decode_sin(std::span<const uint8_t, mg_endpoint_size> in);
std::optional<size_t> decode_media_fmt(std::span<const uint8_t> in, media_fmt& format);
std::optional<size_t> decode_channel_info(std::span<const uint8_t> in, channel_info& channel);
std::optional<size_t> decode_device_info(std::span<const uint8_t> in, device_info& device);
std::optional<size_t> decode_media_gateway_info(std::span<const uint8_t> in, media_gateway_info& gateway);

} // namespace quorin
