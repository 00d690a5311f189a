#include "sip/incoming_invite.h"

#include "media/call_sdp.h"
#include "model/app.h"
#include "model/call_report.h"
#include "model/call_search.h"
#include "model/line_calls.h"
#include "model/ui.h"
#include "platform/text.h"
#include "sip/call_details.h"
#include "sip/call_end.h"
#include "sip/call_senders.h"
#include "sip/ct_session.h"
#include "sip/reinvite.h"
#include "sip/respond.h"
#include "sip/retransmission.h"
#include "stack/dialog.h"

namespace quorin {
namespace {

// A step gives the status with which to refuse the INVITE, or one of these.
constexpr int no_refusal = 0;
constexpr int ringing_then_busy = 0x8000 | 180;

int refusal(int status, const char* reason) {
    LOG("\t\t%s\n", reason);
    return status;
}

// Opening the call.

// The gateway is not given the server's address for a call from this very telephone.
sockaddr_in server_addr_for(const phone& ph, const sdp_message& offer) {
    sockaddr_in address = ph.server_addr;
    const std::string_view caller = offer ? sdp_session_address(*offer) : "";
    if (caller.empty()) {
        LOG("\t\tcall opening media...\n");
    } else if (ph.client.starts_with(caller)) {
        LOG("\t\tIs is local address\n");
        address.sin_addr.s_addr = INADDR_ANY;
    }
    return address;
}

void adopt_dtmf_payload(call& c, const sdp_message_t& sdp) {
    c.dtmf_pt = get_sdp_payload_type(sdp).value_or(c.dtmf_pt);
    LOG("\n\tdtmf payload type is %d\n", c.dtmf_pt);
}

int negotiate_media(call& c, const osip_message_t& invite) {
    sdp_body offer = get_sdp(invite);
    if (!call_open_media(c, server_addr_for(phone_of(c), offer.sdp)))
        return refusal(606, "open media error!");
    if (offer.malformed)
        return 400;

    c.i_sdp_flag = offer.sdp != nullptr;
    c.remote_sdp = std::move(offer.sdp);
    LOG("\t\tINVITE %s SDP\n", c.i_sdp_flag ? "have" : "non");
    if (c.i_sdp_flag)
        adopt_dtmf_payload(c, *c.remote_sdp);
    c.local_sdp = c.i_sdp_flag ? call_create_local_sdp(c, *c.remote_sdp) : line_create_sdp_with_call(c);
    if (!c.local_sdp)
        return refusal(606, "create local sdp error!");
    if (!c.i_sdp_flag)
        adopt_dtmf_payload(c, *c.local_sdp);
    return no_refusal;
}

// Early media stay off for a call that comes while the user is talking to somebody else.
int start_ringing(call& c, transaction& trans, channel_start early_media) {
    sip_message trying = call_response(c, trans, 100);
    c.dialog = trying ? dialog_init_as_uas(trans.request(), *trying) : nullptr;
    if (!c.dialog)
        return refusal(400, "dialog init error!");
    respond(trans, std::move(trying));

    sip_message ringing = call_response(c, trans, gi_early_media ? 183 : 180);
    if (ringing && gi_early_media && set_sdp_body(*ringing, c.local_sdp))
        phone_init_media(c, use_local_sdp, early_media);
    respond(trans, std::move(ringing));
    c.invite_trans.reset(&trans);
    line_of(c).ring_type = 1;
    return no_refusal;
}

int open_call(call& c, transaction& trans, channel_start early_media) {
    const osip_message_t& invite = trans.request();
    get_vos_key(invite, c);
    get_remote_party_id(invite, c);
    get_remote_party_outband_dtmf_type(invite, c);
    const int status = negotiate_media(c, invite);
    return status != no_refusal ? status : start_ringing(c, trans, early_media);
}

// The three places that a call can get.

int ring_on(line& ln, transaction& trans, contact& binding) {
    auto c = call_create(ln, binding);
    if (const int status = open_call(*c, trans, start_enabled))
        return status;
    ln.ring_type = get_ring_type(trans.request());
    line_make_current(std::move(c));
    line_change_state(ln, LNE_CALL_IN);
    return no_refusal;
}

bool has_room_for(const line& ln, const call& waiting) {
    if (!gi_pending_lbc)
        return ln.calls.size() + 1 < gi_max_pending_call;
    return !klist_search_ex(ln.calls, [&](const call& c) { return c.binding == waiting.binding; });
}

int wait_on(line& ln, transaction& trans, contact& binding) {
    auto made = call_create(ln, binding);
    if (const int status = open_call(*made, trans, keep_disabled))
        return status;
    if (!has_room_for(ln, *made))
        return 486;

    call& c = klist_push_back(ln.calls, std::move(made));
    c.kind = CALL_WAITING;
    ktimer_set(timers_of(ln), unanswer_exp, call_waiting_timeout, c);
    if (gi_dispatch)
        line_ui_cmd(ln, platform::format("PEND%d%s", c.account->i_id - 1, call_get_user_name(c).c_str()));
    else
        line_change_state(ln, LNE_REFRESH);
    return no_refusal;
}

// It is answered without the user, so the user must already be in the call that it replaces.
int replace(call& old, transaction& trans, contact& binding) {
    LOG("\t\tcall exist!\n");
    line& ln = line_of(old);
    if (!old.answered)
        return 481;
    if (!call_is_current(old) || !line_is_in_call(ln))
        return 486;
    auto made = call_create(ln, binding);
    if (const int status = open_call(*made, trans, keep_disabled))
        return status;

    send_bye(leg_of(old));
    ct_session_part_with(old);
    line_replace_call(old, std::move(made));
    phone_connect(*ln.current_call, ln.state == LS_CONNECTED ? start_enabled : keep_disabled);
    if (ln.state == LS_LOCAL_CONF)
        phone_restore_media(*ln.current_call);
    else if (ln.state != LS_CONNECTED)
        line_change_state(ln, LNE_RETRIEVE); // it was the old peer that held us
    line_change_state(ln, LNE_REFRESH);
    return no_refusal;
}

// Choosing among them.

line* idle_line_by_id(const group& grp, int line_id) {
    return klist_search_ex(grp.lines,
                           [line_id](const line& ln) { return match_idle_line_by_id(ln, line_id); });
}

line* first_idle_line(const group& grp) {
    if (line* preferred = idle_line_by_id(grp, gi_default_line))
        return preferred;
    return klist_search_ex(
        grp.lines, [](const line& ln) { return line_search_idle(ln) && line_takes(ln, LNE_CALL_IN); });
}

int all_lines_busy(transaction& trans, contact& binding, bool may_wait) {
    const group& grp = group_of(binding);
    if (line* unregistered = gi_p2p != P2P_OFF ? klist_search_ex(grp.lines, line_search_error_idle) : nullptr)
        return ring_on(*unregistered, trans, binding);
    LOG("\t\tall lines are busy!\n");
    if (gi_omode == 5)
        return refusal(ringing_then_busy, "operation mode 5 do not support call wait!");
    if (!may_wait)
        return refusal(486, "no call waiting send busy!");
    return wait_on(line_search_min_pending(grp), trans, binding);
}

int forward(transaction& trans, alias& account, const char* reason) {
    LOG("\t\t%s\n", reason);
    forward_process(trans, account);
    return no_refusal;
}

// `called` is null for a peer-to-peer call to a number that is not ours.
int route_invite(transaction& trans, contact& binding, alias* called) {
    const osip_message_t& invite = trans.request();
    const group& grp = group_of(binding);
    const auto port = find_param(invite.req_uri->url_params, "port");
    line* idle = port ? idle_line_by_id(grp, platform::to_int(*port, 0)) : first_idle_line(grp);
    if (!idle && port && !port->empty())
        return 403;
    if (called && alias_forwards(*called, FORWARD_ALWAYS))
        return forward(trans, *called, "unconditional forward!");

    const auto replaces = find_header(invite, "replaces");
    if (call* old = replaces ? group_search_call_by_replaces(grp, *replaces) : nullptr)
        return replace(*old, trans, binding);
    if (idle)
        return ring_on(*idle, trans, binding);
    if (called && alias_forwards(*called, FORWARD_BUSY))
        return forward(trans, *called, " busy forward!");
    return all_lines_busy(trans, binding, called ? called->call_waiting : gi_is_waiting);
}

int invite_process(transaction& trans, const osip_message_t& invite) {
    const phone& ph = phone_of(trans);
    const std::string_view user = user_of(invite.req_uri);
    if (!tag_of(invite.to).empty())
        return refusal(400, "bad invite message!");
    if (user.empty())
        return refusal(400, "user name not found!");
    alias* called = phone_search_alias_by_user(ph, user);
    if (!called && (gi_p2p == P2P_OFF || ph.groups.empty()))
        return refusal(404, "no group match the user name!");
    const alias& account = called ? *called : *klist_first(ph.groups)->aliases.begin();
    return route_invite(trans, get_contact_by_dial_digits(account, user), called);
}

} // namespace

void ist_invite_received(transaction& trans, osip_message_t& invite) {
    if (call* known = phone_search_call_by_dialog_uas(phone_of(trans), invite))
        return reinvite_process(*known, trans);
    const int status = invite_process(trans, invite);
    if (status == ringing_then_busy) {
        respond_tagged(trans, 180);
        respond_tagged(trans, 486);
    } else if (status != no_refusal) {
        respond_tagged(trans, status);
    }
}

void phone_ring_waiting_call(call& c) {
    line& ln = line_of(c);
    ktimer_reset(timers_of(ln), call_waiting_timeout, c);
    resend_ringing_anew(phone_of(c), c.invite_trans->request());
    ln.ring_type = get_ring_type(c.invite_trans->request());
    line_make_current(c);
    line_change_state(ln, LNE_CALL_IN);
}

void forward_process(transaction& trans, alias& account) {
    sip_message response = build_3xx_msg(trans.request(), account, 302);
    if (response)
        set_tag(*response->to, osip_call_id_new_random());
    respond(trans, std::move(response));
}

} // namespace quorin
