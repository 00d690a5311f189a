#include "sip/reinvite.h"

#include "media/call_sdp.h"
#include "model/call_search.h"
#include "model/line_calls.h"
#include "model/ui.h"
#include "sip/call_details.h"
#include "sip/call_end.h"
#include "sip/call_senders.h"
#include "sip/reinvite_turns.h"
#include "sip/respond.h"
#include "sip/retransmission.h"

namespace quorin {
namespace {

constexpr int no_refusal = 0;
constexpr int not_acceptable_here = 488;
constexpr int request_pending = 491;

// Where an SDP wants its voice, and in which direction.
struct voice_stream {
    std::string address;
    std::optional<uint16_t> port;
    sdp_direction direction = sdp_direction::sendrecv;
};

voice_stream voice_of(const sdp_message_t& sdp) {
    const sdp_media_t* voice = sdp_voice_stream(sdp);
    if (!voice)
        return {};
    return {std::string(sdp_media_address(sdp, *voice)), sdp_media_port(*voice),
            sdp_media_direction(sdp, *voice)};
}

bool is_talking(call& c) { return line_of(c).state == LS_CONNECTED && call_is_current(c); }

bool carries_fax(const call& c) {
    const channel_info* channel = call_get_channel_info(c);
    return channel && channel->format && channel->format->name == "t38fax";
}

// Our SDP names the address and port at which the gateway receives the fax.
bool fax_is_where_we_said(const call& c) {
    const channel_info* channel = call_get_channel_info(c);
    const auto streams =
        c.local_sdp ? sdp_media_lines(*c.local_sdp, "image") : std::vector<const sdp_media_t*>{};
    if (!channel || !channel->local_rtp || streams.empty())
        return false;
    return sdp_media_port(*streams.front()) == ntohs(channel->local_rtp->sin_port) &&
           sdp_media_address(*c.local_sdp, *streams.front()) == dotted(channel->local_rtp->sin_addr);
}

// Whose SDP the switch follows: the answer that we are about to send, or the peer's to our offer.
enum class fax_turn { we_answer, we_offered };

// Fax needs a session of its own, which the gateway may open at another port than the voice had. Gives the
// status for a refusal.
int switch_to_fax(call& c, fax_turn turn) {
    if (!phone_open_media(c)) {
        LOG_FAILED();
        return 606;
    }
    if (turn == fax_turn::we_answer && !fax_is_where_we_said(c)) {
        call_sdp_not_sent(c); // the answer for the voice's port
        sdp_message answer = call_create_local_sdp(c, *c.remote_sdp);
        if (!answer) {
            phone_close_media(c);
            LOG_FAILED();
            return 606;
        }
        c.local_sdp = std::move(answer);
    }
    if (!phone_set_t38_channel_info(c, turn == fax_turn::we_answer)) {
        phone_close_media(c);
        LOG_FAILED();
        return 403;
    }
    phone_restore_media(c);
    return no_refusal;
}

// The peer will not take T.38, so the fax has to pass as sound.
void return_to_voice(call& c) {
    c.t38_pending = false;
    if (carries_fax(c)) // an offer that only moved the fax: the peer keeps what it had
        return phone_restore_media(c);
    if (sdp_message voice = line_create_sdp_with_call(c)) {
        c.local_sdp = std::move(voice); // only for the offers that follow
        call_sdp_not_sent(c);
    }
    phone_restore_media(c);
}

// The peer's re-INVITE.

// Also for a call on hold: the party that resumes it may have moved.
int apply_offer(call& c) {
    const bool talking = is_talking(c);
    if (talking)
        phone_disable_media(c);
    if (!is_t38(line_of(c), *c.remote_sdp)) {
        c.t38_pending = false;
        phone_init_media(c, use_local_sdp, talking ? start_enabled : keep_disabled);
        return no_refusal;
    }
    const int status = switch_to_fax(c, fax_turn::we_answer);
    if (status == no_refusal)
        line_ui_cmd(line_of(c), "T38");
    return status;
}

std::optional<line_event> event_for(call& c, const sdp_message& offer) {
    const line& ln = line_of(c);
    if (offer && sdp_offer_holds(*offer))
        return call_is_current(c) || ln.state == LS_HOLDING ? std::optional(LNE_HELD) : std::nullopt;
    // A peer that only refreshes the call that we hold.
    if (c.kind == CALL_HELD && offer && voice_of(*offer).direction != sdp_direction::sendrecv)
        return std::nullopt;
    if (line_is_in(ln, {LS_HOLDING, LS_HELD, LS_HELD_ON_DIALING, LS_HELD_ON_REMOTE_RINGING, LS_IDLE, LS_DIAL,
                        LS_CALL_END}))
        return LNE_RETRIEVE;
    return std::nullopt;
}

void accept_reinvite(call& c, transaction& trans) {
    sip_message response = call_response(c, trans, 200);
    if (response && (c.i_sdp_flag || !gi_link_test))
        set_sdp_body(*response, c.local_sdp);
    respond(trans, std::move(response));
    rerecv_keep_invite(phone_of(c), trans.request());
    reinvite_wait_for_ack(c);
}

// A held call becomes current only for an event that moves the line into a state with a call.
void tell_line(call& c, line_event event) {
    line& ln = line_of(c);
    if (!line_takes(ln, event))
        return;
    if (!call_is_current(c)) {
        LOG("\t\thave pending call\n");
        line_make_current(c);
    }
    line_change_state(ln, event);
}

int renegotiate(call& c, transaction& trans) {
    sdp_body offer = get_sdp(trans.request());
    if (offer.malformed)
        return 400;
    respond(trans, call_response(c, trans, 100));
    sdp_message ours = offer.sdp ? call_create_local_sdp(c, *offer.sdp) : line_create_sdp_with_call(c);
    if (!ours)
        return 606;
    c.local_sdp = std::move(ours);
    c.i_sdp_flag = offer.sdp != nullptr;

    line& ln = line_of(c);
    const std::optional<line_event> event = event_for(c, offer.sdp);
    const bool is_hold = offer.sdp && sdp_offer_holds(*offer.sdp);
    const bool shows_change = offer.sdp && !is_hold && !is_t38(ln, *offer.sdp) &&
                              line_is_in(ln, {LS_CONNECTED, LS_DIAL, LS_CALL_END});
    if (!is_hold) {
        c.remote_sdp = std::move(offer.sdp);
        if (const int status = c.remote_sdp ? apply_offer(c) : no_refusal)
            return status;
    }
    accept_reinvite(c, trans);
    if (event)
        tell_line(c, *event);
    if (shows_change && is_talking(c))
        line_change_state(ln, LNE_REFRESH);
    return no_refusal;
}

// Ours.

void fax_offer_answered(call& c, sdp_message answer) {
    const auto streams = answer ? sdp_media_lines(*answer, "image") : std::vector<const sdp_media_t*>{};
    if (streams.empty() || sdp_media_port(*streams.front()) == 0)
        return return_to_voice(c);
    c.remote_sdp = std::move(answer);
    if (carries_fax(c)) { // the session stays; the peer may have moved
        if (phone_set_t38_channel_info(c, false))
            phone_restore_media(c);
        return;
    }
    // The peer has the port of the voice. Where the gateway has opened the fax elsewhere, the peer is told.
    if (switch_to_fax(c, fax_turn::we_offered) == no_refusal && !fax_is_where_we_said(c)) {
        LOG("\t\tthe fax is at another port\n");
        reinvite_hold_back(c, REINVITE_T38);
    }
}

// Moved, or turned another way: the channel follows the answer.
bool has_changed(const call& c, const sdp_message_t& answer) {
    const voice_stream before = c.remote_sdp ? voice_of(*c.remote_sdp) : voice_stream{};
    const voice_stream now = voice_of(answer);
    return now.port && now.address != sdp_hold_address &&
           (now.address != before.address || now.port != before.port || now.direction != before.direction);
}

void start_acknowledged_media(call& c, const osip_message_t& ack) {
    const channel_start start = is_talking(c) ? start_enabled : keep_disabled;
    if (c.i_sdp_flag) {
        if (!phone_of(c).stun_server.empty() && !(call_is_current(c) && line_of(c).state == LS_HELD))
            phone_start_answered_media(c, start);
        return;
    }
    sdp_body answer = get_sdp(ack);
    if (answer.sdp) {
        c.remote_sdp = std::move(answer.sdp);
        phone_init_media(c, use_remote_sdp, start);
    } else if (body_of(ack)) {
        LOG("\t\t%s", answer.malformed ? "sdp errror!\n" : "no sdp in message for ack!");
    }
}

} // namespace

void reinvite_process(call& c, transaction& trans) {
    line& ln = line_of(c);
    get_remote_party_outband_dtmf_type(trans.request(), c);
    // Nor for a call that nobody has answered: its caller could connect it by himself.
    if (!c.answered || (!call_is_current(c) && (ln.current_call || !call_is_pending(c)))) {
        LOG("\t\tcan not reinvite pending call!\n");
        respond_tagged(trans, 403);
        return reinvite_wait_for_ack(c);
    }
    const int status = renegotiate(c, trans);
    if (status != no_refusal) {
        respond_tagged(trans, status); // ahead of the BYE that may follow
        reinvite_wait_for_ack(c);
        line_change_state(ln, LNE_RETRIEVE_FAIL);
    }
}

void transport_process_ack(phone& ph, const osip_message_t& ack) {
    LOG("\t\ttransport process ack\n");
    call* c = phone_search_call_by_dialog_uas(ph, ack);
    if (!c || !c->answered)
        return LOG("\t\tcan't find call!\n");
    start_acknowledged_media(*c, ack);
    reinvite_ack_received(*c);
}

void transport_process_refusal_ack(phone& ph, const osip_message_t& ack) {
    if (call* c = phone_search_call_by_dialog_uas(ph, ack))
        reinvite_ack_received(*c);
}

void reinvite_refused(transaction& trans) {
    if (call* c = phone_search_call_by_dialog_uas(phone_of(trans), trans.request()))
        reinvite_wait_for_ack(*c);
}

void reinvite_accepted(call& c, const osip_message_t& response) {
    sdp_message answer = get_sdp(response).sdp;
    if (c.t38_pending)
        return fax_offer_answered(c, std::move(answer));
    if (answer && has_changed(c, *answer)) {
        c.remote_sdp = std::move(answer);
        phone_init_media(c, use_remote_sdp, keep_disabled);
    }
}

void reinvite_failed(call& c, const osip_message_t& reinvite, int status) {
    if (status == request_pending && reinvite_repeat_later(c))
        return;
    line& ln = line_of(c);
    if (c.t38_pending)
        return_to_voice(c);
    if (status == not_acceptable_here) {
        if (call_is_pending(c))
            line_change_state(c, LNE_INVITE_FAIL);
        return;
    }
    // A peer that will not be held still has the call, even if it has become current again meanwhile.
    const sdp_message offer = get_sdp(reinvite).sdp;
    if (!call_is_current(c) || (offer && sdp_offer_holds(*offer)) || line_change_state(ln, LNE_REINVITE_FAIL))
        return;
    send_bye(leg_of(c));
    phone_call_ended(c);
}

} // namespace quorin
