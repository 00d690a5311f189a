#include "sip/call_senders.h"

#include "media/call_sdp.h"
#include "media/codec_map.h"
#include "media/rfc2833.h"
#include "model/line_calls.h"
#include "platform/text.h"
#include "sip/call_details.h"
#include "sip/ct_session.h"
#include "sip/reinvite_turns.h"
#include "sip/respond.h"
#include "sip/retransmission.h"
#include "sip/send.h"

namespace quorin {
namespace {

void send_ack(call& c, sip_message ack) {
    if (!ack)
        return LOG("\t\tbuild ack message error!\n");
    if (sip_credentials copy = c.proxy_authorization ? clone(*c.proxy_authorization) : nullptr)
        osip_list_add(&ack->proxy_authorizations, copy.release(), 0);
    rerecv_send_ack(phone_of(c), *ack);
}

// Sets the channel as the re-INVITE asks the peer to.
bool switch_channel(call& c, reinvite_kind kind) {
    static constexpr const char* names[] = {"hold", "retrieve", "conference", "T38"};
    LOG("\t\t%s!!\n", names[kind]);

    if (kind == REINVITE_HOLD || kind == REINVITE_T38) {
        if (phone_disable_media(c))
            return true;
        LOG("\t\tdisable media error!\n");
        return false;
    }
    // A held call whose session went with the gateway comes back without voice, or it could never be ended.
    if (kind == REINVITE_RETRIEVE ? !c.mg_session || phone_enable_media(c) : phone_enable_media_conf(c))
        return true;
    LOG("\t\tenable media error!\n");
    return false;
}

// Made when the re-INVITE goes, so that it has the latest version of our SDP.
sdp_message reinvite_offer(call& c, reinvite_kind kind) {
    switch (kind) {
    case REINVITE_HOLD: return line_create_hold_sdp(c);
    case REINVITE_T38: return call_create_t38_sdp(c);
    default: return line_create_resume_sdp(c);
    }
}

// The peer could not be told: the channel goes back to what the line's state asks for.
bool switch_back(call& c) {
    c.t38_pending = false;
    phone_disable_media(c);
    phone_restore_media(c);
    return false;
}

bool offer_in(call& c, reinvite_kind kind, sip_message invite) {
    sdp_message offer = reinvite_offer(c, kind);
    if (!offer || !set_sdp_body(*invite, offer) || !send_reinvite(c, std::move(invite)))
        return switch_back(c);
    c.reinvites.latest = kind;
    if (kind == REINVITE_T38)
        c.local_sdp = std::move(offer);
    return true;
}

sip_message reinvite_message(call& c) {
    sip_message invite = build_reinvite_msg(c);
    if (!invite)
        LOG("\t\tbuild reinvite message error!\n");
    return invite;
}

bool send_info(line& ln, std::string_view type, std::string_view body) {
    const call& c = *ln.current_call;
    sip_message info = c.dialog ? build_info_msg(leg_of(c)) : nullptr;
    if (!info) {
        LOG("\t\tbuild info msg error!\n");
        return false;
    }
    set_body(*info, type, body);
    return send_request(phone_of(ln), std::move(info)) != nullptr;
}

bool dtmf_with_sip_info(line& ln, char digit, bool as_event) {
    if (!as_event)
        return send_info(ln, dtmf_relay_type, platform::format("signal=%c\r\nDuration=160\r\n", digit));
    auto event = rfc2833_create_event(digit);
    rfc2833_payload payload{};
    return event && rfc2833_fill_buffer(*event, payload) &&
           send_info(ln, telephone_event_type, platform::text_of(payload));
}

// A call that rang while its gateway restarted has lost its session with the old one. It gets a new session,
// and an SDP with the new port, before it is answered.
void reopen_lost_media(call& c) {
    if (c.mg_session || !phone_open_media(c))
        return;
    if (sdp_message fresh =
            c.i_sdp_flag ? call_create_local_sdp(c, *c.remote_sdp) : line_create_sdp_with_call(c))
        c.local_sdp = std::move(fresh);
}

} // namespace

void phone_connect(call& c, channel_start start) {
    call_start(c);
    reopen_lost_media(c);
    if (c.i_sdp_flag && phone_of(c).stun_server.empty())
        phone_start_answered_media(c, start);
    if (c.remote_sdp)
        sdp_set_acrypt_key(*c.local_sdp, *c.remote_sdp);

    transaction& invite = *c.invite_trans;
    sip_message response = call_response(c, invite, 200);
    if (response)
        set_sdp_body(*response, c.local_sdp);
    respond(invite, std::move(response));
    rerecv_keep_invite(phone_of(c), invite.request());
    reinvite_wait_for_ack(c);
}

void phone_unanswer(call& c, int status) {
    respond(*c.invite_trans, call_response(c, *c.invite_trans, status));
}

void phone_start_answered_media(call& c, channel_start start) {
    if (!c.t38_pending)
        phone_init_media(c, use_local_sdp, start);
    else if (phone_init_t38_media(c, use_local_sdp, false) && start == keep_disabled)
        phone_disable_media(c);
}

void phone_restore_media(call& c) {
    if (call_is_audible(c))
        c.kind == CALL_CONFERENCE ? phone_enable_media_conf(c) : phone_enable_media(c);
}

void phone_ack(call& c) {
    if (c.ack_cseq == 0)
        return;
    const transaction* invite = c.invite_trans.get();
    sip_message ack = build_ack_msg(leg_of(c), c.ack_cseq, invite ? invite->last_response() : nullptr);
    if (ack && invite && !body_of(invite->request()))
        set_sdp_body(*ack, c.local_sdp); // the offer came in the 2xx
    send_ack(c, std::move(ack));
}

void phone_ack_reinvite(call& c, int cseq) { send_ack(c, build_ack_msg(leg_of(c), cseq)); }

bool phone_reinvite(call& c, reinvite_kind kind) {
    if (reinvite_must_wait(c)) {
        if (!switch_channel(c, kind))
            return false;
        reinvite_hold_back(c, kind);
        return true;
    }
    sip_message invite = reinvite_message(c);
    return invite && switch_channel(c, kind) && offer_in(c, kind, std::move(invite));
}

bool phone_reoffer(call& c, reinvite_kind kind) {
    sip_message invite = reinvite_message(c);
    return invite ? offer_in(c, kind, std::move(invite)) : switch_back(c);
}

bool send_reinvite(call& c, sip_message invite) {
    transaction* sent = send_request(phone_of(c), std::move(invite));
    if (sent)
        c.reinvite_trans = sent;
    return sent != nullptr;
}

bool phone_dtmf(line& ln) {
    if (ln.dialled.empty())
        return false;
    call& c = *ln.current_call;
    const int mode = c.dtmf_mode != 0 ? c.dtmf_mode : gi_outband_dtmf_type;
    if (mode == dtmf_in_rtp)
        return phone_send_dtmf_event(c, ln.dialled.front());
    if (mode == dtmf_in_info_text || mode == dtmf_in_info_event)
        return dtmf_with_sip_info(ln, ln.dialled.front(), mode == dtmf_in_info_event);
    return true;
}

bool phone_flashhook(line& ln) { return send_info(ln, "application/broadsoft", "event flashhook\r\n"); }

void phone_bye(call& c) {
    send_bye(leg_of(c));
    phone_drop_call(c);
}

// The transaction goes on without the call, and a 2xx that comes all the same is ended on the wire.
void phone_cancel(call& c) {
    transaction& invite = *c.invite_trans;
    transaction_cancel(invite, build_cancel_msg(invite.request(), phone_of(c)));
    phone_drop_call(c);
}

void phone_hang_up(call& c, int refusal) {
    if (c.answered)
        return phone_bye(c);
    if (call_is_unanswered(c) && c.invite_trans->is_client())
        return phone_cancel(c);
    if (call_is_unanswered(c))
        phone_unanswer(c, refusal);
    phone_drop_call(c);
}

void phone_drop_call(call& c) {
    ct_session_part_with(c);
    phone_close_media(c);
    call_detach(c);
}

void send_bye(dialog_leg leg) {
    sip_message bye = build_bye_msg(leg);
    if (!bye)
        LOG("\t\tbuild bye msg error!\n");
    else if (transaction* sent = send_request(phone_of(leg.binding), std::move(bye)))
        sent->sent_for = &leg.binding;
}

// The second BYE is sent for no binding, so a second challenge ends the matter.
void bye_4xx_received(transaction& trans, const osip_message_t& response) {
    if (!is_challenge(response.status_code) || !trans.sent_for)
        return;
    contact& binding = obj_parent<contact>(*trans.sent_for);
    if (sip_message again = build_bye_msg_with_auth(trans.request(), response, binding))
        transaction_start(phone_of(trans).osip, std::move(again), trans.destination);
}

} // namespace quorin
