#include "media/call_sdp.h"

#include "media/call_media.h"
#include "media/codec_map.h"
#include "model/phone.h"
#include "platform/text.h"

namespace quorin {
namespace {

using platform::format;

call* current_call_of(const line& ln) {
    if (!ln.current_call)
        LOG("\t\tcurrent call is NULL\n");
    return ln.current_call.get();
}

// Where the gateway receives the call's RTP.
mg_endpoint local_rtp_of(const call& c) {
    const channel_info* channel = call_get_channel_info(c);
    if (channel && channel->local_rtp)
        return channel->local_rtp;
    LOG("\t\tcannot get channel info\n");
    return std::nullopt;
}

const codec_context& codecs_of(call& c, const alias* account) {
    return gi_alias_codec && account && account->codec_ctx ? *account->codec_ctx : line_of(c).codec_ctx;
}

// Every SDP that is sent belongs to the call's one session. A draft that is only read takes no version.
enum class sdp_use { to_send, to_read };

sdp_origin next_origin(call& c, sdp_use use = sdp_use::to_send) {
    const sdp_origin next = sdp_next_origin(c.origin, platform::wall_time());
    if (use == sdp_use::to_send)
        c.origin = next;
    return next;
}

void set_fixed_fields(sdp_message_t& sdp, sdp_media_t& stream, call& c, sdp_origin origin,
                      const sockaddr_in& local_rtp) {
    const std::string user_agent = phone_of(c).user_agent.value_or("");
    const std::string address = dotted(local_rtp.sin_addr);
    sdp_set_origin(sdp, user_agent.empty() ? "KUV" : user_agent, origin, address);
    sdp_set_session_name(sdp, user_agent.empty() ? "KUV Session" : user_agent);
    sdp_set_session_address(sdp, address);
    sdp_set_port(stream, ntohs(local_rtp.sin_port));
}

bool is_telephone_event(const sdp_rtpmap& map) {
    return map.encoding.find("telephone-event") != std::string_view::npos;
}

// A wideband peer lists events once for each of its clock rates, and we accept only those at ours.
std::optional<int> telephone_event_of(const sdp_media_t& stream) {
    const std::vector<sdp_rtpmap> maps = sdp_rtpmaps(stream);
    auto found = std::ranges::find_if(maps, [](const sdp_rtpmap& map) {
        return platform::starts_with_nocase(map.encoding, telephone_event_encoding);
    });
    if (found == maps.end())
        found = std::ranges::find_if(maps, is_telephone_event);
    return found != maps.end() ? std::optional(found->payload) : std::nullopt;
}

void filter_sdp(sdp_message_t& sdp) {
    for (auto& stream : items<sdp_media_t>(sdp.m_medias)) {
        if (!sdp_media_is(stream, "audio"))
            continue;
        if (const auto payload = telephone_event_of(stream))
            sdp_add_attribute(stream, "fmtp", format("%d 0-15", *payload));
        if (gi_set_ptime > 0)
            sdp_add_attribute(stream, "ptime", std::to_string(gi_set_ptime));
    }
}

// Leaves every stream turned off. A stream that we do not take, video among them, keeps its line.
void media_port_set(sdp_message_t& sdp) {
    for (auto& stream : items<sdp_media_t>(sdp.m_medias))
        sdp_set_port(stream, 0);
}

// A map names a payload of its own line, and a number that another codec has there stays that codec's.
void add_telephone_event(sdp_media_t& stream, int payload) {
    if (std::ranges::count(sdp_payload_numbers(stream), payload) > 0)
        return;
    sdp_add_payload(stream, std::to_string(payload));
    sdp_add_attribute(stream, "rtpmap", format("%d telephone-event/8000", payload));
}

void adopt_ptime(const sdp_message_t& offer) {
    if (const int ptime = sdp_get_ptime(offer))
        gi_set_ptime = ptime;
}

bool carries_voice(const sdp_draft& answer) {
    if (!answer.stream) {
        LOG("\t\tno match audio codec\n");
        return false;
    }
    const std::vector<sdp_rtpmap> maps = sdp_rtpmaps(*answer.stream);
    for (const sdp_rtpmap& map : maps)
        LOG("\n\tmedia:%s:%s:%s\n", answer.stream->m_media, answer.stream->m_proto,
            std::string(map.value).c_str());
    if (!std::ranges::all_of(maps, is_telephone_event))
        return true;
    LOG("\t\tonly dtmf payload matched!\n");
    return false;
}

sdp_message create_answer(call& c, const alias* account, int dtmf_pt, const sdp_message_t& offer,
                          sdp_use use = sdp_use::to_send) {
    const mg_endpoint local_rtp = local_rtp_of(c);
    if (!local_rtp)
        return nullptr;
    adopt_ptime(offer);
    sdp_draft answer = draft_answer(codecs_of(c, account), offer);
    if (!carries_voice(answer))
        return nullptr;
    if (gi_outband_dtmf_type == dtmf_in_rtp && !telephone_event_of(*answer.stream))
        add_telephone_event(*answer.stream, dtmf_pt);

    media_port_set(*answer.sdp);
    set_fixed_fields(*answer.sdp, *answer.stream, c, next_origin(c, use), *local_rtp);
    sdp_set_acrypt_key(*answer.sdp, offer);
    filter_sdp(*answer.sdp);
    return std::move(answer.sdp);
}

// The image stream, with the fields of every SDP and the fast cipher's key.
sdp_message finish_t38_sdp(call& c, sdp_draft sdp) {
    const mg_endpoint local_rtp = local_rtp_of(c);
    if (!local_rtp)
        return nullptr;
    set_fixed_fields(*sdp.sdp, *sdp.stream, c, next_origin(c), *local_rtp);
    if (gi_fast_crypt)
        sdp_set_key_type(*sdp.stream, acrypt_key_type);
    c.t38_pending = true;
    return std::move(sdp.sdp);
}

} // namespace

sdp_message line_create_sdp(line& ln) {
    call* c = current_call_of(ln);
    sdp_message offer = c ? line_create_sdp_with_call(*c) : nullptr;
    if (offer && gi_fast_crypt)
        sdp_set_key_type(*offer, acrypt_key_type);
    return offer;
}

sdp_message line_create_sdp_with_call(call& c) {
    const mg_endpoint local_rtp = local_rtp_of(c);
    if (!local_rtp) {
        LOG("\t\tget channel info error!\n");
        return nullptr;
    }
    sdp_draft offer = draft_offer(codecs_of(c, line_of(c).account));
    if (!offer.stream) {
        LOG("\t\tno media found!\n");
        return nullptr;
    }
    set_fixed_fields(*offer.sdp, *offer.stream, c, next_origin(c), *local_rtp);
    filter_sdp(*offer.sdp);
    return std::move(offer.sdp);
}

sdp_message line_create_local_sdp(line& ln, const sdp_message_t& offer) {
    call* c = current_call_of(ln);
    return c ? call_create_audio_answer(*c, offer) : nullptr;
}

sdp_message call_create_local_sdp(call& c, const sdp_message_t& offer) {
    adopt_ptime(offer);
    if (is_t38(line_of(c), offer))
        return finish_t38_sdp(c, draft_t38_answer(offer));
    return create_answer(c, c.account, c.dtmf_pt, offer);
}

sdp_message call_create_audio_answer(call& c, const sdp_message_t& offer) {
    return create_answer(c, line_of(c).account, gi_dtmf_pt, offer);
}

sdp_message call_draft_audio_answer(call& c, const sdp_message_t& offer) {
    return create_answer(c, line_of(c).account, gi_dtmf_pt, offer, sdp_use::to_read);
}

sdp_message line_create_t38_sdp(line& ln) {
    call* c = current_call_of(ln);
    return c ? call_create_t38_sdp(*c) : nullptr;
}

sdp_message call_create_t38_sdp(call& c) {
    sdp_draft offer{sdp_create()};
    offer.stream = &sdp_add_media(*offer.sdp, "image", 0, "udptl");
    sdp_add_payload(*offer.stream, "t38");
    return finish_t38_sdp(c, std::move(offer));
}

sdp_message line_create_hold_sdp(call& c) {
    sdp_message hold = c.local_sdp ? sdp_clone(*c.local_sdp) : nullptr;
    if (!hold)
        return nullptr;
    sdp_set_version(*hold, next_origin(c).version);
    sdp_set_session_address(*hold, sdp_hold_address);
    for (auto& stream : items<sdp_media_t>(hold->m_medias)) {
        if (sdp_media_port(stream) != 0)
            sdp_set_direction(stream, sdp_direction::sendonly);
    }
    return hold;
}

sdp_message line_create_resume_sdp(call& c) {
    if (!c.local_sdp)
        return nullptr;
    sdp_reset_direction(*c.local_sdp);
    sdp_set_version(*c.local_sdp, next_origin(c).version);
    return sdp_clone(*c.local_sdp);
}

void call_sdp_not_sent(call& c) {
    if (c.origin)
        --c.origin->version;
}

bool is_t38(const line& ln, const sdp_message_t& sdp) {
    return ln.t38_enabled && !sdp_media_lines(sdp, "image").empty();
}

int sdp_get_ptime(const sdp_message_t& sdp) {
    for (const sdp_media_t* stream : sdp_media_lines(sdp, "audio")) {
        for (const std::string_view value : sdp_attributes(*stream, "ptime")) {
            if (const int ptime = platform::to_int(value); ptime > 0)
                return ptime;
        }
    }
    return 0;
}

std::optional<int> get_sdp_payload_type(const sdp_message_t& sdp, std::string_view media) {
    for (const sdp_media_t* stream : sdp_media_lines(sdp, media)) {
        if (const auto payload = telephone_event_of(*stream))
            return payload;
    }
    return std::nullopt;
}

void sdp_set_acrypt_key(sdp_message_t& answer, const sdp_message_t& offer) {
    const std::string key_type(sdp_key_type(offer));
    if (!gi_fast_crypt || key_type.empty())
        return;
    LOG("\n\tls_ktype=%s\n", key_type.c_str());
    if (key_type == acrypt_key_type)
        sdp_set_key_type(answer, acrypt_key_type);
}

} // namespace quorin
