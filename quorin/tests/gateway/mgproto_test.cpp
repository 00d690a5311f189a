#include "gateway/mgproto.h"

#include <gmock/gmock.h>

#include "bytes.h"

namespace quorin {
namespace {

using platform::bytes_of;

const media_fmt g729{"g729", 18, 0x01020304, 8000, 10, 0x0150, 2, 0x0a0b};
const std::string g729_bytes = name_field("g729") + hex("12 04030201 00 401f0000 0a00 5001 0200 0b0a 00");

const std::string channel_bytes = hex("01000000 02000000 03  0a000001 0fa0  000000000000"
                                      "c0a80109 138c  00000000 0001");

std::optional<std::string> encoded(auto encode, const auto& record, size_t room = 2048) {
    std::vector<uint8_t> buffer(room, 0xee);
    const auto length = encode(record, buffer);
    return length ? std::optional(std::string(buffer.begin(), buffer.begin() + *length)) : std::nullopt;
}

std::string device_bytes(char type, int formats) {
    std::string bytes = type + name_field("dsp") + static_cast<char>(formats);
    while (formats-- > 0)
        bytes += g729_bytes;
    return bytes;
}

std::string gateway_bytes(char devices) { return name_field("gw") + hex("00 34") + devices; }

TEST(mgproto, a_format_has_its_fields_at_fixed_offsets) {
    EXPECT_EQ(encoded(encode_media_fmt, g729, 51), g729_bytes);
    EXPECT_FALSE(encoded(encode_media_fmt, g729, 50));
    EXPECT_FALSE(encoded(encode_media_fmt, media_fmt{}));

    media_fmt format;
    EXPECT_EQ(decode_media_fmt(bytes_of(g729_bytes + "more"), format), 51);
    EXPECT_EQ(format, g729);
    EXPECT_FALSE(decode_media_fmt(bytes_of(g729_bytes).first(50), format));
}

TEST(mgproto, a_name_that_fills_its_field_has_no_terminator) {
    const std::string bytes =
        encoded(encode_media_fmt, media_fmt{.name = std::string(40, 'n'), .payload_type = 'p'}).value();
    EXPECT_EQ(bytes.substr(0, 33), std::string(32, 'n') + 'p');
    media_fmt format;
    ASSERT_TRUE(decode_media_fmt(bytes_of(bytes), format));
    EXPECT_EQ(format.name, std::string(32, 'n'));
}

TEST(mgproto, a_channel_travels_with_or_without_its_format) {
    channel_info channel;
    ASSERT_EQ(decode_channel_info(bytes_of(channel_bytes), channel), 33);
    EXPECT_EQ(std::tuple(channel.channel_id, channel.channel_class, channel.channel_flags),
              std::tuple(1, 2, 3));
    EXPECT_EQ(channel.local_rtp.value().sin_addr.s_addr, htonl(0x0a000001));
    EXPECT_EQ(channel.remote_rtp.value().sin_port, htons(5004));
    EXPECT_FALSE(channel.local_rtcp);
    EXPECT_TRUE(channel.remote_rtcp) << "a port alone makes an endpoint";
    EXPECT_EQ(encoded(encode_channel_info, channel, 33), channel_bytes);

    channel.format = g729;
    EXPECT_EQ(encoded(encode_channel_info, channel, 84), channel_bytes + g729_bytes);
    EXPECT_FALSE(encoded(encode_channel_info, channel, 83));
    channel.local_rtp->sin_family = AF_INET6;
    EXPECT_FALSE(encoded(encode_channel_info, channel));
}

TEST(mgproto, a_channel_with_part_of_a_format_does_not_decode) {
    const std::string bytes = channel_bytes + g729_bytes + "beyond";
    for (size_t length = 0; length <= bytes.size(); ++length) {
        channel_info channel;
        const auto consumed = decode_channel_info(bytes_of(bytes).first(length), channel);
        EXPECT_EQ(consumed, length == 33 || length >= 84 ? std::optional(length) : std::nullopt) << length;
        if (length >= 84) {
            EXPECT_EQ(channel.format, g729);
        }
    }
}

TEST(mgproto, the_device_count_overlays_the_gateway_tag) {
    const std::string bytes = gateway_bytes(3) + device_bytes(1, 2) + device_bytes(2, 0) + device_bytes(4, 1);
    const media_gateway_info gateway{
        "gw",
        0x1234,
        {{MG_DEV_AUDIO, "dsp", {g729, g729}}, {MG_DEV_VIDEO, "dsp", {}}, {MG_DEV_DATA, "dsp", {g729}}}};
    EXPECT_EQ(encoded(encode_media_gateway_info, gateway), bytes);
    EXPECT_FALSE(encoded(encode_media_gateway_info, gateway, bytes.size() - 1));

    media_gateway_info decoded;
    ASSERT_EQ(decode_media_gateway_info(bytes_of(bytes), decoded), bytes.size());
    EXPECT_EQ(decoded.gateway_tag, 0x0334);
    EXPECT_EQ(encoded(encode_media_gateway_info, decoded), bytes);
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(decode_media_gateway_info(bytes_of(bytes).first(length), decoded)) << length;
}

TEST(mgproto, sixteen_devices_of_sixteen_formats_are_kept) {
    std::string bytes = gateway_bytes(20) + device_bytes(1, 20);
    for (int i = 1; i < 20; ++i)
        bytes += device_bytes(3, 0);
    media_gateway_info gateway;
    ASSERT_TRUE(decode_media_gateway_info(bytes_of(bytes), gateway));
    ASSERT_EQ(gateway.devices.size(), 16);
    EXPECT_EQ(gateway.devices[0].formats.size(), 16);
    EXPECT_EQ(gateway.devices[1].type, MG_DEV_INPUT);
}

TEST(mgproto, an_unknown_device_type_spoils_the_description) {
    for (const char type : {0, 5}) {
        media_gateway_info gateway;
        EXPECT_FALSE(decode_media_gateway_info(bytes_of(gateway_bytes(1) + device_bytes(type, 0)), gateway));
        EXPECT_FALSE(encoded(encode_device_info, device_info{static_cast<mg_device_type>(type), "dsp", {}}));
    }
}

TEST(mgproto, formats_are_alike_by_payload_type_or_by_name) {
    EXPECT_TRUE(media_fmt_compare({"g729", 18}, {"g729a", 18}));
    EXPECT_TRUE(media_fmt_compare({"g729", 18}, {"g729", 97}));
    EXPECT_FALSE(media_fmt_compare({"t38fax", 255}, {"rfc2833", 255}));
}

} // namespace
} // namespace quorin
