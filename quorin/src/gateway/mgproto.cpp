#include "gateway/mgproto.h"

#include <cstring>

#include "core/log.h"
#include "gateway/wire.h"
#include "platform/text.h"

namespace quorin {
namespace {

constexpr size_t name_size = 32;
constexpr uint8_t unused_byte = 0;

bool is_device_type(uint8_t type) { return type >= MG_DEV_AUDIO && type <= MG_DEV_DATA; }

void put_name(wire_writer& writer, std::string_view name) { writer.put(platform::bytes_of(name), name_size); }

std::string get_name(wire_reader& reader) {
    return std::string(platform::before(platform::text_of(reader.take(name_size)), '\0'));
}

std::optional<size_t> logged_result(const wire_writer& writer) {
    if (!writer.position())
        LOG_FAILED();
    return writer.position();
}

// A count byte and that many records.
template <typename Record>
void put_records(wire_writer& writer, const std::vector<Record>& records, auto encode) {
    const size_t count = std::min<size_t>(records.size(), UINT8_MAX);
    writer.put(static_cast<uint8_t>(count));
    for (const Record& record : std::span(records).first(count))
        writer.advance(encode(record, writer.rest()));
}

// Stops at the first record that does not decode.
template <typename Record>
std::vector<Record> get_records(wire_reader& reader, size_t announced, auto decode) {
    std::vector<Record> records;
    while (records.size() < std::min(announced, mg_max_items)) {
        Record record;
        reader.advance(decode(reader.rest(), record));
        if (!reader.position())
            break;
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace

bool media_fmt_compare(const media_fmt& a, const media_fmt& b) {
    return (a.payload_type != no_payload_type && a.payload_type == b.payload_type) || a.name == b.name;
}

std::optional<size_t> encode_sin(const mg_endpoint& endpoint, std::span<uint8_t> out) {
    if (out.size() < mg_endpoint_size || (endpoint && endpoint->sin_family != AF_INET))
        return std::nullopt;
    const sockaddr_in address = endpoint.value_or(sockaddr_in{});
    memcpy(out.data(), &address.sin_addr, sizeof address.sin_addr);
    memcpy(&out[sizeof address.sin_addr], &address.sin_port, sizeof address.sin_port);
    return mg_endpoint_size;
}

std::optional<size_t> encode_media_fmt(const media_fmt& format, std::span<uint8_t> out) {
    if (format.name.empty())
        return std::nullopt;
    wire_writer writer(out);
    put_name(writer, format.name);
    writer.put(format.payload_type);
    writer.put(format.bit_rate);
    writer.put(unused_byte);
    writer.put(format.clock_rate);
    writer.put(format.bytes_per_frame);
    writer.put(format.samples_per_frame);
    writer.put(format.frames_per_packet);
    writer.put(format.ms_per_frame);
    writer.put(unused_byte);
    return logged_result(writer);
}

std::optional<size_t> encode_channel_info(const channel_info& channel, std::span<uint8_t> out) {
    wire_writer writer(out);
    writer.put(channel.channel_id);
    writer.put(channel.channel_class);
    writer.put(channel.channel_flags);
    for (const auto& endpoint :
         {channel.local_rtp, channel.local_rtcp, channel.remote_rtp, channel.remote_rtcp})
        writer.advance(encode_sin(endpoint, writer.rest()));
    if (channel.format)
        writer.advance(encode_media_fmt(*channel.format, writer.rest()));
    return writer.position();
}

std::optional<size_t> encode_device_info(const device_info& device, std::span<uint8_t> out) {
    if (!is_device_type(device.type)) {
        LOG_FAILED();
        return std::nullopt;
    }
    wire_writer writer(out);
    writer.put<uint8_t>(device.type);
    put_name(writer, device.name);
    put_records(writer, device.formats, encode_media_fmt);
    return logged_result(writer);
}

std::optional<size_t> encode_media_gateway_info(const media_gateway_info& gateway, std::span<uint8_t> out) {
    wire_writer writer(out);
    put_name(writer, gateway.name);
    writer.put(unused_byte);
    writer.put(static_cast<uint8_t>(gateway.gateway_tag));
    put_records(writer, gateway.devices, encode_device_info);
    return logged_result(writer);
}

mg_endpoint decode_sin(std::span<const uint8_t, mg_endpoint_size> in) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    memcpy(&address.sin_addr, in.data(), sizeof address.sin_addr);
    memcpy(&address.sin_port, &in[sizeof address.sin_addr], sizeof address.sin_port);
    if (address.sin_addr.s_addr == 0 && address.sin_port == 0)
        return std::nullopt;
    return address;
}

std::optional<size_t> decode_media_fmt(std::span<const uint8_t> in, media_fmt& format) {
    wire_reader reader(in);
    format.name = get_name(reader);
    format.payload_type = reader.get<uint8_t>();
    format.bit_rate = reader.get<uint32_t>();
    reader.take(sizeof unused_byte);
    format.clock_rate = reader.get<uint32_t>();
    format.bytes_per_frame = reader.get<uint16_t>();
    format.samples_per_frame = reader.get<uint16_t>();
    format.frames_per_packet = reader.get<uint16_t>();
    format.ms_per_frame = reader.get<uint16_t>();
    reader.take(sizeof unused_byte);
    return reader.position();
}

std::optional<size_t> decode_channel_info(std::span<const uint8_t> in, channel_info& channel) {
    if (in.size() < channel_info_size)
        return std::nullopt;
    wire_reader reader(in);
    channel.channel_id = reader.get<uint32_t>();
    channel.channel_class = reader.get<uint32_t>();
    channel.channel_flags = reader.get<uint8_t>();
    for (auto* endpoint :
         {&channel.local_rtp, &channel.local_rtcp, &channel.remote_rtp, &channel.remote_rtcp})
        *endpoint = decode_sin(reader.take(mg_endpoint_size).first<mg_endpoint_size>());
    channel.format.reset();
    if (!reader.rest().empty() && !decode_media_fmt(reader.rest(), channel.format.emplace()))
        return std::nullopt;
    return in.size();
}

std::optional<size_t> decode_device_info(std::span<const uint8_t> in, device_info& device) {
    wire_reader reader(in);
    const auto type = reader.get<uint8_t>();
    if (!is_device_type(type))
        return std::nullopt;
    device.type = static_cast<mg_device_type>(type);
    device.name = get_name(reader);
    const size_t announced = reader.get<uint8_t>();
    device.formats = get_records<media_fmt>(reader, announced, decode_media_fmt);
    // The next device begins after the formats that are not kept.
    reader.take(std::min((announced - device.formats.size()) * media_fmt_size, reader.rest().size()));
    return reader.position();
}

std::optional<size_t> decode_media_gateway_info(std::span<const uint8_t> in, media_gateway_info& gateway) {
    wire_reader reader(in);
    gateway.name = get_name(reader);
    reader.take(sizeof unused_byte);
    gateway.gateway_tag = reader.get<uint16_t>();
    gateway.devices = get_records<device_info>(reader, gateway.gateway_tag >> 8, decode_device_info);
    return reader.position();
}

} // namespace quorin
