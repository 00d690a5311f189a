/*
 * Turns the media lines of an SDP into the format record that the gateway takes, and a host into
 * an address. Audio formats come from the rows of mg_map, and only rows that some codec list has
 * given a gateway name count, so a list must be built before an audio format can be chosen.
 * Addresses come from the resolver, with the account's proxy as the fallback.
 */
#include "media/formats.h"

#include "media/codec_map.h"
#include "model/app.h"
#include "platform/text.h"

namespace quorin {
namespace {

using platform::to_int;

// Numbers from a peer are clamped, since a bare cast would wrap 65536 to 0.
uint16_t to_field(int64_t value) { return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, UINT16_MAX)); }

bool gateway_has(const mg_item* row) { return row && !row->mg_name.empty(); }

uint16_t frames_per_packet(const mg_item& row, const sdp_media_t& stream) {
    const std::vector<std::string_view> values = sdp_attributes(stream, "ptime");
    if (values.empty())
        return row.default_frames;
    LOG("\n\tptime = %s\n", std::string(values.front()).c_str());
    const int64_t ptime = to_int(values.front());
    // Rounds to the nearest whole frame: a ptime of 20 gives (20 + 5) / 10 = 2 frames of G729 and
    // (20 + 15) / 30 = 1 of G723. The floor of 1 covers a ptime of 0 or less.
    return to_field(std::max<int64_t>((ptime + row.ms_per_frame / 2) / row.ms_per_frame, 1));
}

media_fmt audio_format(const mg_item& row, std::string_view encoding, const sdp_media_t& stream) {
    return {.name = row.mg_name,
            .payload_type = row.payload_type,
            .clock_rate = static_cast<uint32_t>(to_int(platform::after(encoding, '/'))),
            .bytes_per_frame = row.bytes_per_frame,
            .frames_per_packet = frames_per_packet(row, stream),
            .ms_per_frame = row.ms_per_frame};
}

std::optional<media_fmt> format_of(const sdp_media_t& stream) {
    for (const int payload : sdp_payload_numbers(stream)) {
        if (const mg_item* row = find_mg_item_by_pt(payload); gateway_has(row)) {
            LOG("\n\tfind payload type: %s\n", std::to_string(payload).c_str());
            return audio_format(*row, row->sdp_name, stream);
        }
    }
    // Reached when no payload number fits, as with a codec that the peer has put under a dynamic
    // number such as 97; then the name in its rtpmap decides.
    for (const sdp_rtpmap& map : sdp_rtpmaps(stream)) {
        if (const mg_item* row = find_mg_item_by_sdp(map.encoding); gateway_has(row))
            return audio_format(*row, map.encoding, stream);
    }
    return std::nullopt;
}

} // namespace

std::optional<audio_choice> choose_audio_format(const sdp_message_t& sdp) {
    const std::vector<const sdp_media_t*> streams = sdp_media_lines(sdp, "audio");
    for (size_t position = 0; position < streams.size(); ++position) {
        // A stream with port 0 is turned off but still counts in the position.
        if (sdp_media_port(*streams[position]) == 0)
            continue;
        if (const auto format = format_of(*streams[position]))
            return audio_choice{*format, position};
    }
    LOG("\t\tNo match codec with MG\n");
    return std::nullopt;
}

media_fmt get_t38_fmt_from_sdp(const sdp_message_t& sdp) {
    media_fmt format;
    for (const sdp_media_t* stream : sdp_media_lines(sdp, "image")) {
        for (const std::string_view value : sdp_attributes(*stream, "T38FaxVersion"))
            format.payload_type = static_cast<uint8_t>(to_int(value, 0));
        for (const std::string_view value : sdp_attributes(*stream, "T38FaxMaxBuffer"))
            format.bytes_per_frame = to_field(to_int(value));
        for (const std::string_view value : sdp_attributes(*stream, "T38FaxMaxDatagram"))
            format.samples_per_frame = to_field(to_int(value));
        // Only FEC gives 1; another scheme, such as t38UDPRedundancy, gives 0.
        for (const std::string_view value : sdp_attributes(*stream, "T38FaxUdpEC"))
            format.frames_per_packet = platform::equals_nocase(value, "t38UDPFEC") ? 1 : 0;
    }
    return format;
}

in_addr sdp_c_addr_resolver(phone& ph, std::string_view host, const alias* account) {
    resolver& dns = app_of(ph).resolver;
    if (const auto address = resolver_instant_go(dns, host, host_lookup_timeout))
        return *address;
    return sdp_c_addr_stand_in(ph, host, account);
}

in_addr sdp_c_addr_stand_in(phone& ph, std::string_view host, const alias* account) {
    LOG("\t\tget server domain %s error!\n", std::string(host).c_str());
    if (!account)
        return {};
    // The proxy may carry a port, which is no part of the name to look up.
    return resolver_lookup(app_of(ph).resolver, platform::before(account->proxy, ':')).value_or(in_addr{});
}

} // namespace quorin
