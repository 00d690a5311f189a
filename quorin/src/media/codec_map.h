// Between the gateway's codec names and those of SDP. The agent has no codec of its own: it offers what the
// gateway reports, or with --alias-codec what the account's settings list.
#pragma once

#include <array>

#include "model/line.h"

namespace quorin {

constexpr std::string_view telephone_event_encoding = "telephone-event/8000";

// The value of --obddtmf with which digits travel as RFC 2833 events in the RTP stream.
constexpr int dtmf_in_rtp = 1;

struct mg_item {
    const char* sdp_name;
    const char* mg_prefix;
    uint8_t payload_type;
    uint16_t bytes_per_frame;
    uint16_t default_frames;
    uint16_t ms_per_frame;

    std::string mg_name = {}; // the gateway's full name for it; empty while no codec list has had it
    bool used = false;        // by the codec list being built
};

// One for all lines and accounts.
extern std::array<mg_item, 5> mg_map;

// Each gives null when there is no such row. The first two look for a row whose name begins the text.
mg_item* find_mg_item_by_sdp(std::string_view encoding);
mg_item* find_mg_item_by_mg(std::string_view name);
mg_item* find_mg_item_by_pt(int payload_type);

void mg_map_reset();
void mg_map_print();

// The built-in codecs that the key "P<account_number>_AUDIO_CODEC_PREFERENCE" lists; all of them without it.
device_info build_mg_info(int account_number, std::string_view device_name);

// Build `codec_ctx`: the line's from its `mg_info`, the account's from its preference.
void line_media_init(line& ln);
void alias_media_init(alias& account);

} // namespace quorin
