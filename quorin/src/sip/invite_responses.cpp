#include "sip/invite_responses.h"

#include "media/call_sdp.h"
#include "model/call_search.h"
#include "model/line_calls.h"
#include "sip/call_details.h"
#include "sip/call_end.h"
#include "sip/call_senders.h"
#include "sip/ct_session.h"
#include "sip/place_call.h"
#include "sip/register_responses.h"
#include "sip/registration.h"
#include "sip/reinvite.h"
#include "sip/reinvite_turns.h"
#include "sip/retransmission.h"
#include "stack/dialog.h"

namespace quorin {
namespace {

call* call_of_invite(transaction& trans) { return phone_search_call_by_inv_trans(phone_of(trans), trans); }
call* call_of_reinvite(transaction& trans) {
    return phone_search_call_by_reinv_trans(phone_of(trans), trans);
}

void early_media_received(call& c, osip_message_t& response) {
    LOG("\t\t183 received!\n");
    sdp_body body = get_sdp(response);
    if (!body.sdp)
        return LOG("\t\t%s\n", body.malformed      ? "sdp error!"
                               : body_of(response) ? "no sdp in message!"
                                                   : "no body in message!");
    if (!dialog_update_as_uac(c.dialog, response))
        return;
    c.remote_sdp = std::move(body.sdp);
    line_change_state(line_of(c), LNE_REMOTE_IN_PROG);
}

// A 2xx that we cannot use has still set a call up at the far end.
void end_unwanted_answer(transaction& trans, osip_message_t& response) {
    sip_dialog dialog;
    if (!dialog_update_as_uac(dialog, response))
        return;
    const dialog_leg leg{*dialog, obj_parent<contact>(*trans.sent_for)};
    if (const sip_message ack = build_ack_msg(leg, cseq_number(trans.request()), &response))
        rerecv_send_ack(phone_of(trans), *ack);
    send_bye(leg);
}

// A 2xx without SDP leaves that of the early media in force.
bool take_answer_sdp(call& c, const osip_message_t& response) {
    sdp_body body = get_sdp(response);
    if (body.sdp)
        c.remote_sdp = std::move(body.sdp);
    else
        LOG("\t\t%s\n", body.malformed ? "parse sdp message error!" : "no body");
    if (c.remote_sdp && !c.local_sdp)
        c.local_sdp = call_create_audio_answer(c, *c.remote_sdp); // for the ACK
    return c.remote_sdp && c.local_sdp;
}

// Not every state has a row for an answer that holds: there it is an answer, and then a hold.
void tell_line_of_answer(line& ln, bool holds) {
    if (holds && line_change_state(ln, LNE_HELD))
        return;
    line_change_state(ln, LNE_REMOTE_ANSWER);
    if (holds)
        line_change_state(ln, LNE_HELD);
}

void invite_answered(call& c, transaction& trans, osip_message_t& response) {
    if (!dialog_update_as_uac(c.dialog, response) || !take_answer_sdp(c, response)) {
        end_unwanted_answer(trans, response);
        return phone_call_failed(c, response.status_code);
    }
    c.ack_cseq = cseq_number(trans.request());
    c.invite_retries = 0;
    if (ct_session* transfer = phone_search_ct_session_by_call(c))
        return ct_session_post(*transfer, CTE_REMOTE_ANSWER);
    get_remote_party_outband_dtmf_type(response, c);
    tell_line_of_answer(line_of(c), sdp_is_hold(*c.remote_sdp));
}

// Also one that a later re-INVITE has overtaken must be acknowledged.
void reinvite_answered(transaction& trans, const osip_message_t& response) {
    call* c = phone_search_call_by_dialog_uac(phone_of(trans), trans.request());
    if (!c)
        return LOG("\t\tsomething very wrong!\n");
    LOG("\t\t200 response for re-INVITE\n");
    phone_ack_reinvite(*c, cseq_number(trans.request()));
    c->invite_retries = 0;
    if (c->reinvite_trans == &trans)
        reinvite_accepted(*c, response);
    reinvite_turn_over(*c);
}

// The call may be gone afterwards.
void reinvite_refused(call& c, const osip_message_t& reinvite, int status) {
    const obj_ref<call> alive = &c;
    reinvite_failed(c, reinvite, status);
    if (alive)
        reinvite_turn_over(c);
}

void invite_refused(transaction& trans, int status) {
    if (call* c = call_of_invite(trans))
        phone_call_failed(*c, status);
    else if (call* changed = call_of_reinvite(trans))
        reinvite_refused(*changed, trans.request(), status);
}

} // namespace

void ict_status_1xx_received(transaction& trans, osip_message_t& response) {
    call* c = call_of_invite(trans);
    const int status = response.status_code;
    if (status == 100)
        return LOG("\t\t100 received!\n");
    if (!c || (status != 180 && status != 183))
        return;

    if (ct_session* transfer = phone_search_ct_session_by_call(*c)) {
        dialog_update_as_uac(c->dialog, response);
        ct_session_post(*transfer, CTE_REMOTE_RINGING);
    } else if (status == 183 || body_of(response)) {
        early_media_received(*c, response);
    } else {
        LOG("\t\t180 received!\n");
        dialog_update_as_uac(c->dialog, response);
        line_change_state(line_of(*c), LNE_REMOTE_RINGING);
    }
}

void ict_status_2xx_received(transaction& trans, osip_message_t& response) {
    if (call* c = call_of_invite(trans))
        invite_answered(*c, trans, response);
    else if (tag_of(trans.request().to).empty())
        end_unwanted_answer(trans, response); // it crossed our CANCEL
    else
        reinvite_answered(trans, response);
}

void ict_status_3xx_received(transaction& trans, osip_message_t& response) {
    if (cseq_method(response) == "REGISTER")
        return register_3xx_received(trans, response);
    call* c = call_of_invite(trans);
    if (!c || response.status_code != 302 || !phone_redirect(*c, response))
        invite_refused(trans, response.status_code);
}

void ict_status_4xx_received(transaction& trans, osip_message_t& response) {
    call* c = call_of_invite(trans);
    if (!c)
        c = call_of_reinvite(trans);
    if (!c || !is_challenge(response.status_code) || !phone_authenticate(*c, trans, response))
        invite_refused(trans, response.status_code);
}

void ict_status_err_received(transaction& trans, osip_message_t& response) {
    invite_refused(trans, response.status_code);
}

void invite_ended(transaction& trans) {
    if (trans.final_status != 0)
        return;
    call* c = call_of_invite(trans);
    if (!c)
        return invite_refused(trans, 408);
    if (!trans.is_client())
        return phone_call_ended(*c); // its caller cannot be reached

    group& grp = group_of(*c);
    const bool is_users_call = call_is_current(*c);
    phone_call_failed(*c, 408, LNE_TIMEOUT);
    if (is_users_call)
        group_doubt_registration(grp);
}

} // namespace quorin
