#include "media/call_media.h"

#include "media/call_sdp.h"
#include "media/formats.h"
#include "model/app.h"
#include "net/dns.h"
#include "platform/text.h"

namespace quorin {
namespace {

constexpr uint32_t call_channel_id = 1;
constexpr uint32_t call_channel_class = 1;
// What the gateway makes of the flags is its own. A hold switches the channel off.
constexpr uint8_t configure_flags = 3;
constexpr uint8_t telephone_event_flags = 0;

bool failed() {
    LOG_FAILED();
    return false;
}

channel_info new_channel(uint8_t flags, std::optional<media_fmt> format = {}) {
    channel_info channel;
    channel.channel_id = call_channel_id;
    channel.channel_class = call_channel_class;
    channel.channel_flags = flags;
    channel.format = std::move(format);
    return channel;
}

void fast_crypt_set_session_attr(call& c) {
    const std::string key_type(gi_fast_crypt && c.remote_sdp ? sdp_key_type(*c.remote_sdp) : "");
    if (key_type.empty())
        return;
    LOG("\n\tls_ktype=%s\n", key_type.c_str());
    mg_set_session_attr(c.mg_session, "crypt", key_type == acrypt_key_type ? acrypt_key_type : "");
}

void vos_crypt_set_session_attr(call& c) {
    if (!gi_vos_crypt)
        return;
    mg_set_session_attr(c.mg_session, "callReferenceValue", std::to_string(c.vos_call_ref));
    mg_set_session_attr(c.mg_session, "crypt", "VOS2000");
}

void set_cipher_attributes(call& c) {
    fast_crypt_set_session_attr(c);
    vos_crypt_set_session_attr(c);
}

bool create_session(call& c) {
    ++c.remote_address_serial;
    if (!mg_create_session(line_of(c).mg_client.get(), c.mg_session))
        return false;
    LOG("\n\tsession id = %d\n", c.mg_session.slot());
    c.mg_channel = call_channel_id;
    return true;
}

// The gateway chooses where the channel receives, and the reply tells it.
bool open_channel(call& c, const sockaddr_in& server_addr) {
    channel_info channel = new_channel(configure_flags);
    channel.remote_rtcp = make_sockaddr_in(server_addr.sin_addr, ntohs(server_addr.sin_port));
    if (mg_open_channel(c.mg_session, channel))
        return true;
    LOG("\t\topen channel error!\n");
    return false;
}

bool configure(call& c, const channel_info& channel) {
    return mg_set_channel_info(c.mg_session, c.mg_channel, channel) || failed();
}

bool set_mode(call& c, mg_channel_mode mode) {
    return mg_set_channel_enable(c.mg_session, c.mg_channel, mode);
}

// One media line of an SDP: its kind and its position among the lines of that kind.
struct stream_id {
    std::string_view media;
    size_t position = 0;
};

constexpr stream_id fax_stream{"image"};

std::optional<host_port> stream_address(const sdp_message& sdp, stream_id id) {
    const auto streams = sdp ? sdp_media_lines(*sdp, id.media) : std::vector<const sdp_media_t*>{};
    const auto port = id.position < streams.size() ? sdp_media_port(*streams[id.position]) : std::nullopt;
    if (!port)
        return std::nullopt;
    LOG("\n\tmedia %s\n", streams[id.position]->m_media);
    return host_port{std::string(sdp_media_address(*sdp, *streams[id.position])), *port};
}

void set_remote_address(channel_info& channel, in_addr address, uint16_t port) {
    channel.remote_rtp = make_sockaddr_in(address, port);
    channel.remote_rtcp = make_sockaddr_in(address, port + 1);
}

// The peer's endpoints of the stream. A host that only the name servers know is left at 0.0.0.0 for now, and
// comes back as `unresolved`; a host of which no query can be made has its stand-in at once.
struct remote_host {
    bool found = false;
    std::string unresolved;
};

remote_host set_remote_endpoints(channel_info& channel, call& c, stream_id id) {
    const auto peer = stream_address(c.remote_sdp, id);
    if (!peer || peer->host.empty())
        return {.found = failed(), .unresolved = {}};
    ++c.remote_address_serial;
    phone& ph = phone_of(c);
    remote_host result{.found = true, .unresolved = {}};
    in_addr address{};
    if (const auto known = resolver_lookup(app_of(ph).resolver, peer->host))
        address = *known;
    else if (dns_build_query(peer->host))
        result.unresolved = peer->host;
    else
        address = sdp_c_addr_stand_in(ph, peer->host, c.account);
    set_remote_address(channel, address, peer->port);
    return result;
}

// Once the name servers have answered, or 5 seconds have passed without an answer, the channel is configured
// again as it was, with the peer's address or its stand-in. The call may have ended meanwhile, or its channel
// may have been set up afresh, with an address of its own.
void complete_remote_endpoints(call& c, channel_info channel, const std::string& host) {
    if (host.empty())
        return;
    const obj_ref<call> target(&c);
    auto complete = [target, serial = c.remote_address_serial, channel = std::move(channel),
                     host](std::optional<in_addr> answer) mutable {
        call* late = target.get();
        if (!late || late->remote_address_serial != serial)
            return;
        const in_addr address = answer ? *answer : sdp_c_addr_stand_in(phone_of(*late), host, late->account);
        if (address.s_addr == INADDR_ANY)
            return;
        LOG("\n\tmedia host %s is %s\n", host.c_str(), dotted(address).c_str());
        set_remote_address(channel, address, ntohs(channel.remote_rtp->sin_port));
        if (configure(*late, channel) && channel.format && channel.format->name != "t38fax")
            phone_set_rfc2833_channel_info(*late);
    };
    resolver_go(app_of(phone_of(c)).resolver, host, std::move(complete), host_lookup_timeout);
}

bool set_local_endpoints(channel_info& channel, const call& c, stream_id id) {
    const auto own = stream_address(c.local_sdp, id);
    const auto address = own ? parse_dotted(own->host) : std::nullopt;
    if (!address)
        return failed();
    channel.local_rtp = make_sockaddr_in(*address, own->port);
    channel.local_rtcp = make_sockaddr_in(*address, own->port + 1);
    return true;
}

channel_info fax_channel(const sdp_message_t& sdp, bool t38_flag) {
    media_fmt format = get_t38_fmt_from_sdp(sdp);
    format.name = "t38fax";
    format.bit_rate = t38_flag ? 1 : 0;
    format.clock_rate = 1;
    return new_channel(configure_flags, format);
}

} // namespace

bool phone_open_media(call& c) {
    if (!create_session(c))
        return false;
    set_cipher_attributes(c);
    return open_channel(c, phone_of(c).server_addr);
}

bool call_open_media(call& c, const sockaddr_in& server_addr) {
    return create_session(c) && open_channel(c, server_addr);
}

void phone_close_media(call& c) {
    ++c.remote_address_serial;
    LOG("\t\tphone close media\n");
    mg_close_session(c.mg_session);
}

void call_close_media(call& c) {
    ++c.remote_address_serial;
    LOG("\t\tcall close media\n");
    mg_close_session(c.mg_session);
}

bool phone_init_media(call& c, sdp_choice choice, channel_start start) {
    set_cipher_attributes(c);
    if (!c.remote_sdp)
        return failed();
    // What we would answer to the peer's SDP is what both sides can do.
    const sdp_message common = choice == use_remote_sdp ? call_draft_audio_answer(c, *c.remote_sdp) : nullptr;
    const sdp_message& codec_sdp = choice == use_remote_sdp ? common : c.local_sdp;
    const auto audio = codec_sdp ? choose_audio_format(*codec_sdp) : std::nullopt;
    if (!audio)
        return failed();

    const stream_id voice{"audio", audio->position};
    channel_info channel = new_channel(configure_flags, audio->format);
    const remote_host peer = set_remote_endpoints(channel, c, voice);
    if (!peer.found || !configure(c, channel))
        return false;
    complete_remote_endpoints(c, channel, peer.unresolved);
    if (start == start_enabled && !set_mode(c, MG_CHANNEL_ON))
        return failed();
    phone_set_rfc2833_channel_info(c);
    return true;
}

bool phone_set_channel_info(call& c) {
    if (!c.remote_sdp)
        return failed();
    set_cipher_attributes(c);
    const auto audio = choose_audio_format(*c.remote_sdp);
    if (!audio)
        return false;

    const stream_id voice{"audio", audio->position};
    channel_info channel = new_channel(configure_flags, audio->format);
    const remote_host peer = set_remote_endpoints(channel, c, voice);
    if (!peer.found || !set_local_endpoints(channel, c, voice) || !configure(c, channel))
        return false;
    complete_remote_endpoints(c, channel, peer.unresolved);
    phone_set_rfc2833_channel_info(c);
    return true;
}

bool phone_set_rfc2833_channel_info(call& c) {
    if (!c.remote_sdp)
        return failed();
    const auto payload = get_sdp_payload_type(*c.remote_sdp);
    if (!payload)
        return failed();
    const media_fmt format{.name = "rfc2833", .payload_type = static_cast<uint8_t>(*payload)};
    LOG("\n\tname:%s payload type:%d\n", format.name.c_str(), *payload);
    return configure(c, new_channel(telephone_event_flags, format));
}

bool phone_init_t38_media(call& c, sdp_choice choice, bool t38_flag) {
    LOG("\t\tuse %s sdp\n", choice == use_local_sdp ? "local" : "remote");
    const sdp_message& sdp = choice == use_local_sdp ? c.local_sdp : c.remote_sdp;
    if (!sdp)
        return failed();
    channel_info channel = fax_channel(*sdp, t38_flag);
    set_cipher_attributes(c);
    const remote_host peer = set_remote_endpoints(channel, c, fax_stream);
    if (!peer.found)
        return false;
    c.t38_pending = false;
    LOG("\n\tfmt.name=%s\n", channel.format->name.c_str());
    if (!configure(c, channel))
        return false;
    complete_remote_endpoints(c, channel, peer.unresolved);
    return set_mode(c, MG_CHANNEL_ON);
}

bool phone_set_t38_channel_info(call& c, bool t38_flag) {
    if (!c.remote_sdp)
        return failed();
    set_cipher_attributes(c);
    channel_info channel = fax_channel(*c.remote_sdp, t38_flag);
    LOG("\n\tname:%s\n", channel.format->name.c_str());
    const remote_host peer = set_remote_endpoints(channel, c, fax_stream);
    if (!peer.found || !set_local_endpoints(channel, c, fax_stream))
        return false;
    c.t38_pending = false;
    if (!configure(c, channel))
        return false;
    complete_remote_endpoints(c, channel, peer.unresolved);
    return true;
}

bool phone_enable_media(call& c) {
    LOG("\t\tenable media\n");
    set_cipher_attributes(c);
    return set_mode(c, MG_CHANNEL_ON);
}

bool phone_disable_media(call& c) { return set_mode(c, MG_CHANNEL_OFF); }

bool phone_enable_media_conf(call& c) {
    if (!set_mode(c, MG_CHANNEL_OFF)) {
        LOG("\t\tdisable media error!\n");
        return false;
    }
    if (!set_mode(c, MG_CHANNEL_CONFERENCE)) {
        LOG("\t\tenable conference error!\n");
        return false;
    }
    return true;
}

bool phone_close_channel(call& c) { return mg_close_channel(c.mg_session, c.mg_channel); }

bool phone_send_dtmf_event(call& c, char digit) {
    LOG("\n\tsend '%c' to mg,payload type=%d\n", digit, c.dtmf_pt);
    const std::array data{static_cast<uint8_t>(c.dtmf_pt), static_cast<uint8_t>(digit)};
    return mg_send_event(c.mg_session, c.mg_channel, MG_EVENT_DTMF, data);
}

const channel_info* call_get_channel_info(const call& c) {
    return mg_get_channel_info(c.mg_session, c.mg_channel);
}

} // namespace quorin
