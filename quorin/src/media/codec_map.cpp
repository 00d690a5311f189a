/*
 * Builds the codec lists and finds the row that links a codec's SDP name with the gateway's. A
 * list comes from the devices that a gateway reports, or from one made-up device that holds the
 * built-in codecs an account prefers. Both go through build_codec_context, which marks the rows it
 * takes in the shared mg_map and stores the gateway's names there. Those names outlast the list
 * and show later which codecs the gateway has.
 */
#include "media/codec_map.h"

#include <cctype>

#include "platform/text.h"

namespace quorin {
namespace {

// Name, payload type, bit rate, clock rate; bytes and samples in a frame, frames in a packet, ms in a frame.
std::array<media_fmt, 7> mg_codec_table() {
    return {{
        {"ulaw", 0, 65536, 8000, 8, 8, 20, 1},
        {"alaw", 8, 65536, 8000, 8, 8, 20, 1},
        {"g7231", 4, 6554, 8000, 24, 240, 1, 30},
        {"g729", 18, 8192, 8000, 10, 80, 2, 10},
        {"g729a", 18, 8192, 8000, 10, 80, 2, 10},
        {"g729ab", 18, 8192, 8000, 10, 80, 2, 10},
        {"gsm", 3, 13200, 8000, 33, 160, 1, 20},
    }};
}

mg_item* find_mg_item(auto matches) {
    const auto row = std::ranges::find_if(mg_map, matches);
    return row != mg_map.end() ? &*row : nullptr;
}

const media_fmt* mg_fmt_list_find(std::span<const media_fmt> formats, std::string_view name) {
    const auto found = std::ranges::find(formats, name, &media_fmt::name);
    return found != formats.end() ? &*found : nullptr;
}

// Takes the next name off the list. An empty one ends it.
std::string_view codec_pref_next_token(std::string_view& list) {
    // From "ulaw,,alaw" this takes "ulaw" and one comma; the next call meets the other comma,
    // gives an empty name and so ends the list before "alaw".
    list = platform::trim(list);
    const auto end = std::ranges::find_if_not(
        list, [](unsigned char c) { return isalnum(c) || c == '_' || c == '-' || c == '!'; });
    const std::string_view name(list.begin(), end);
    list = platform::trim(list.substr(name.size()));
    if (list.starts_with(',') || list.starts_with(':'))
        list.remove_prefix(1);
    return name;
}

void add_device_codecs(codec_context& codecs, const device_info& device) {
    for (const media_fmt& format : device.formats) {
        mg_item* row = find_mg_item_by_mg(format.name);
        // g729, g729a and g729ab all lead to one row, so the first one met stands for them and
        // payload 18 is added once.
        if (!row || row->used)
            continue;
        row->mg_name = format.name;
        row->used = true;
        add_media(codecs, row->payload_type, row->sdp_name);
    }
}

codec_context build_codec_context(std::span<const device_info> devices) {
    codec_context codecs;
    // Rows still marked from an earlier list would be skipped and be missing from this one.
    mg_map_reset();
    for (const device_info& device : devices) {
        if (device.type == MG_DEV_AUDIO)
            add_device_codecs(codecs, device);
    }
    if (gi_outband_dtmf_type == dtmf_in_rtp)
        add_media(codecs, gi_dtmf_pt, telephone_event_encoding);
    for (const audio_codec& codec : codecs)
        LOG("\n\t%d %s\n", codec.payload, codec.encoding.c_str());
    return codecs;
}

} // namespace

// No name or prefix here begins another and the payload types differ, so at most one row fits a
// search. A new row must keep to that, or the order starts to matter.
std::array<mg_item, 5> mg_map = {{
    {"PCMU/8000", "ulaw", 0, 8, 0, 1},
    {"GSM/8000", "gsm", 3, 33, 0, 20},
    {"G723/8000", "g723", 4, 24, 0, 30},
    {"PCMA/8000", "alaw", 8, 8, 0, 1},
    {"G729/8000", "g729", 18, 10, 0, 10},
}};

mg_item* find_mg_item_by_sdp(std::string_view encoding) {
    return find_mg_item(
        [&](const mg_item& row) { return platform::starts_with_nocase(encoding, row.sdp_name); });
}

mg_item* find_mg_item_by_mg(std::string_view name) {
    return find_mg_item([&](const mg_item& row) { return name.starts_with(row.mg_prefix); });
}

mg_item* find_mg_item_by_pt(int payload_type) {
    return find_mg_item([&](const mg_item& row) { return row.payload_type == payload_type; });
}

void mg_map_reset() {
    for (mg_item& row : mg_map)
        row.used = false;
}

void mg_map_print() {
    for (const mg_item& row : mg_map)
        LOG("\n\t%s\t%s\t%s\t%d\n", row.sdp_name, row.mg_prefix, row.mg_name.c_str(), row.used);
}

device_info build_mg_info(int account_number, std::string_view device_name) {
    device_info device{MG_DEV_AUDIO, std::string(device_name), {}};
    const auto table = mg_codec_table();
    const std::string preference =
        getcfg(platform::format("P%d_AUDIO_CODEC_PREFERENCE", account_number)).value_or("");
    // A setting whose names are all unknown does not count as empty: it leaves the device without
    // formats.
    if (preference.empty())
        device.formats.assign(table.begin(), table.end());

    std::string_view list = preference;
    for (std::string_view name; !(name = codec_pref_next_token(list)).empty();) {
        const media_fmt* format = mg_fmt_list_find(table, name);
        // Keeps the order of the setting and drops unknown and repeated names:
        // "g729,foo,g729,alaw" gives g729, alaw.
        if (format && !mg_fmt_list_find(device.formats, name))
            device.formats.push_back(*format);
    }
    return device;
}

void line_media_init(line& ln) {
    ln.codec_ctx = build_codec_context(ln.mg_info.devices);
    mg_map_print();
}

void alias_media_init(alias& account) {
    const device_info device = build_mg_info(account.i_id, "mg");
    // The lines use the same mg_map, so the built-in names stored by this replace those that a
    // gateway reported for the same rows.
    account.codec_ctx = build_codec_context({&device, 1});
}

} // namespace quorin
