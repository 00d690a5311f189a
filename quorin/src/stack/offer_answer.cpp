#include "stack/offer_answer.h"

#include <algorithm>

#include "core/log.h"
#include "platform/text.h"

namespace quorin {
namespace {

using platform::or_empty;
using platform::starts_with_nocase;

constexpr std::string_view rtp_profile = "RTP/AVP";

bool encodings_match(std::string_view ours, std::string_view theirs) {
    return !theirs.empty() && (starts_with_nocase(ours, theirs) || starts_with_nocase(theirs, ours) ||
                               str_n_cmp(ours, theirs, "723") || str_n_cmp(ours, theirs, "729"));
}

void add_codecs(sdp_media_t& line, const codec_context& codecs) {
    for (const audio_codec& codec : codecs) {
        sdp_add_payload(line, std::to_string(codec.payload));
        sdp_add_attribute(line, "rtpmap", platform::format("%d %s", codec.payload, codec.encoding.c_str()));
    }
}

// Under the offer's numbers. None for a stream that is not plain RTP audio: an encrypted one would be noise.
codec_context common_codecs(const codec_context& codecs, const sdp_media_t& offered) {
    if (!sdp_media_is(offered, "audio") || !starts_with_nocase(or_empty(offered.m_proto), rtp_profile))
        return {};
    codec_context common;
    const std::vector<sdp_rtpmap> maps = sdp_rtpmaps(offered);
    for (const int payload : sdp_payload_numbers(offered)) {
        const auto map = std::ranges::find(maps, payload, &sdp_rtpmap::payload);
        const auto rtpmap = map != maps.end() ? std::optional(map->value) : std::nullopt;
        if (const audio_codec* codec = osip_rfc3264_find_audio(codecs, payload, rtpmap))
            add_media(common, payload, codec->encoding);
    }
    return common;
}

bool is_turned_off(const sdp_media_t& line) { return sdp_media_port(line) == 0; }

bool has_live_stream(const sdp_message_t& sdp) {
    for (const auto& line : items<sdp_media_t>(sdp.m_medias)) {
        if (!is_turned_off(line))
            return true;
    }
    return false;
}

// The syntax wants a format on a refused line too.
void refuse(sdp_draft& answer, const sdp_media_t& offered) {
    sdp_media_t& line = sdp_add_media(*answer.sdp, or_empty(offered.m_media), 0, or_empty(offered.m_proto));
    const char* format = item_at<char>(offered.m_payloads);
    sdp_add_payload(line, format ? format : "0");
}

sdp_direction mirrored(sdp_direction offered) {
    switch (offered) {
    case sdp_direction::sendonly: return sdp_direction::recvonly;
    case sdp_direction::recvonly: return sdp_direction::sendonly;
    default: return offered;
    }
}

} // namespace

void add_media(codec_context& codecs, int payload, std::string_view sdp_name) {
    codecs.push_back({payload, std::string(sdp_name)});
}

bool str_n_cmp(std::string_view a, std::string_view b, std::string_view pattern) {
    return a.find(pattern) != std::string_view::npos && b.find(pattern) != std::string_view::npos;
}

const audio_codec* osip_rfc3264_find_audio(const codec_context& codecs, int payload,
                                           std::optional<std::string_view> rtpmap) {
    const auto found = std::ranges::find_if(codecs, [&](const audio_codec& codec) {
        if (rtpmap)
            return encodings_match(codec.encoding, platform::trim(platform::after(*rtpmap, ' ')));
        log_plain("%s:%d:%s():compare between %d and %d\n", __FILE__, __LINE__, "osip_rfc3264_find_audio",
                  codec.payload, payload);
        return codec.payload == payload;
    });
    return found != codecs.end() ? &*found : nullptr;
}

sdp_draft draft_offer(const codec_context& codecs) {
    sdp_draft offer{sdp_create()};
    if (!codecs.empty()) {
        offer.stream = &sdp_add_media(*offer.sdp, "audio", 0, rtp_profile);
        add_codecs(*offer.stream, codecs);
    }
    return offer;
}

sdp_draft draft_answer(const codec_context& codecs, const sdp_message_t& offer) {
    sdp_draft answer{sdp_create()};
    // Some peers put a call on hold by turning everything off, and a refusal would lose that call.
    const bool live_only = has_live_stream(offer);
    for (const auto& offered : items<sdp_media_t>(offer.m_medias)) {
        const bool passed_over = answer.stream || (live_only && is_turned_off(offered));
        const codec_context common = passed_over ? codec_context{} : common_codecs(codecs, offered);
        if (common.empty()) {
            refuse(answer, offered);
            continue;
        }
        sdp_media_t& line =
            sdp_add_media(*answer.sdp, or_empty(offered.m_media), 0, or_empty(offered.m_proto));
        add_codecs(line, common);
        sdp_set_direction(line, mirrored(sdp_media_direction(offer, offered)));
        answer.stream = &line;
    }
    return answer;
}

sdp_draft draft_t38_answer(const sdp_message_t& offer) {
    sdp_draft answer{sdp_create()};
    for (const auto& offered : items<sdp_media_t>(offer.m_medias)) {
        if (answer.stream || !sdp_media_is(offered, "image")) {
            refuse(answer, offered);
            continue;
        }
        answer.stream = &sdp_add_media(*answer.sdp, "image", 0, "udptl");
        sdp_add_payload(*answer.stream, "t38");
    }
    return answer;
}

void sdp_reset_direction(sdp_message_t& sdp) {
    for (auto& line : items<sdp_media_t>(sdp.m_medias)) {
        if (sdp_media_direction(sdp, line) != sdp_direction::sendrecv)
            sdp_set_direction(line, sdp_direction::sendrecv);
    }
}

const sdp_media_t* sdp_voice_stream(const sdp_message_t& sdp) {
    for (const sdp_media_t* audio : sdp_media_lines(sdp, "audio")) {
        if (!is_turned_off(*audio))
            return audio;
    }
    return nullptr;
}

bool sdp_offer_holds(const sdp_message_t& offer) {
    if (sdp_session_address(offer) == sdp_hold_address)
        return true;
    const sdp_media_t* voice = sdp_voice_stream(offer);
    if (!voice)
        return false;
    const sdp_direction direction = sdp_media_direction(offer, *voice);
    return direction == sdp_direction::sendonly || direction == sdp_direction::inactive ||
           sdp_media_address(offer, *voice) == sdp_hold_address;
}

} // namespace quorin
