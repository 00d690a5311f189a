#include "sip/ct_session.h"

#include "model/app.h"
#include "model/call_search.h"
#include "model/line_calls.h"
#include "sip/call_senders.h"
#include "sip/place_call.h"
#include "sip/send.h"
#include "stack/dialog.h"

namespace quorin {
namespace {

constexpr milliseconds release_delay = 2s;

// Nobody is listening while a transfer's target rings, so nobody would give up. The transferor waits longer
// than the transferee.
constexpr milliseconds target_patience = 3min;
constexpr milliseconds outcome_patience = 4min;

// Null when the session no longer has that call.
call* let_go(obj_ref<call>& held) { return std::exchange(held, {}).get(); }

void end_call(obj_ref<call>& held) {
    if (call* c = let_go(held))
        phone_hang_up(*c);
}

int ct_session_release_timer(ct_session& session) {
    end_call(session.first_call);
    end_call(session.second_call);
    klist_take(line_of(session).ct_sessions, &session);
    return KTIMER_DONE;
}

int ct_session_give_up_timer(ct_session& session) {
    ct_session_post(session, session.role == CT_TRANSFEROR ? CTE_NOTIFY_FAILED : CTE_REMOTE_BUSY);
    return KTIMER_DONE;
}

int release(ct_session& session) {
    ktimer_set(timers_of(session), release_delay, ct_session_release_timer, session);
    return 0;
}

int log_progress(ct_session& /*session*/) {
    LOG_CHECKPOINT();
    return 0;
}

// The transferee.

void notify_outcome(call& first, std::string_view sipfrag) {
    if (sip_message notify = build_notify_msg(leg_of(first), "refer", "terminated", sipfrag))
        send_request(phone_of(first), std::move(notify));
    else
        LOG("\t\tbuild notify message error!\n");
}

int on_ct_connecting_remote_busy(ct_session& session) {
    call& first = *let_go(session.first_call);
    end_call(session.second_call);
    notify_outcome(first, "SIP/2.0 480 Remote Busy\r\n");
    phone_restore_media(first);
    return release(session);
}

// The user may have put the first call on hold or into a conference meanwhile; the second takes over as it
// is.
int on_ct_remote_ringing_remote_answer(ct_session& session) {
    line& ln = line_of(session);
    call& first = *session.first_call;
    call& second = *let_go(session.second_call);
    notify_outcome(first, "SIP/2.0 200 OK\r\n");
    phone_ack(second);
    call_start(second);

    phone_disable_media(first);
    klist_push_back(session.calls, line_replace_call(first, call_detach(second)));
    const bool talking = ln.state == LS_CONNECTED && call_is_current(second);
    phone_init_media(second, use_remote_sdp, talking ? start_enabled : keep_disabled);
    if (second.kind == CALL_HELD)
        phone_reinvite(second, REINVITE_HOLD);
    else if (second.kind == CALL_CONFERENCE)
        phone_restore_media(second);
    else if (!talking) // a connected line in mode 4 would hang up on the target
        line_change_state(ln, LNE_RETRIEVE);
    line_change_state(ln, LNE_REFRESH);
    return release(session);
}

int on_ct_connecting_first_call_end(ct_session& session) {
    end_call(session.second_call);
    return release(session);
}

constexpr auto on_ct_connecting_remote_ringing = log_progress;
constexpr auto on_ct_connecting_remote_answer = on_ct_remote_ringing_remote_answer;
constexpr auto on_ct_remote_ringing_first_call_end = on_ct_connecting_first_call_end;

// The transferor.

int on_ct_waiting_notify_success(ct_session& session) {
    end_call(session.first_call);
    return release(session);
}

// The call rings back on an idle line, and waits on hold on any other.
int on_ct_waiting_notify_failed(ct_session& session) {
    line& ln = line_of(session);
    call& party = *let_go(session.first_call);
    end_call(session.second_call);
    const bool rings_back = line_takes(ln, LNE_LOCAL_RING);
    if (rings_back)
        line_make_current(party);
    else
        line_keep_held(party, at_front);
    line_change_state(ln, rings_back ? LNE_LOCAL_RING : LNE_REFRESH);
    return release(session);
}

constexpr auto on_ct_waiting_refer_response_success = log_progress;
constexpr auto on_ct_waiting_refer_response_failed = on_ct_waiting_notify_failed;
constexpr auto on_ct_waiting_refer_response_notify_failed = on_ct_waiting_notify_failed;
constexpr auto on_ct_waiting_refer_response_notify_success = on_ct_waiting_notify_success;
constexpr auto on_ct_waiting_notify_first_call_end = release;
constexpr auto on_ct_waiting_notify_second_call_end = log_progress;

constexpr state_op<ct_session> ct_connecting_state_op_array[] = {
    {CTE_REMOTE_RINGING, on_ct_connecting_remote_ringing, CTS_REMOTE_RINGING},
    {CTE_REMOTE_BUSY, on_ct_connecting_remote_busy, CTS_RELEASED},
    {CTE_REMOTE_ANSWER, on_ct_connecting_remote_answer, CTS_RELEASED},
    {CTE_FIRST_CALL_END, on_ct_connecting_first_call_end, CTS_RELEASED},
};

constexpr state_op<ct_session> ct_remote_ringing_state_op_array[] = {
    {CTE_REMOTE_BUSY, on_ct_connecting_remote_busy, CTS_RELEASED},
    {CTE_REMOTE_ANSWER, on_ct_remote_ringing_remote_answer, CTS_RELEASED},
    {CTE_FIRST_CALL_END, on_ct_remote_ringing_first_call_end, CTS_RELEASED},
};

constexpr state_op<ct_session> ct_waiting_refer_response_op_array[] = {
    {CTE_REFER_SUCCESS, on_ct_waiting_refer_response_success, CTS_WAITING_NOTIFY},
    {CTE_REFER_FAILED, on_ct_waiting_refer_response_failed, CTS_RELEASED},
    {CTE_NOTIFY_SUCCESS, on_ct_waiting_refer_response_notify_success, CTS_RELEASED},
    {CTE_NOTIFY_FAILED, on_ct_waiting_refer_response_notify_failed, CTS_RELEASED},
    {CTE_FIRST_CALL_END, on_ct_waiting_notify_first_call_end, CTS_RELEASED},
};

constexpr state_op<ct_session> ct_waiting_notify_op_array[] = {
    {CTE_NOTIFY_SUCCESS, on_ct_waiting_notify_success, CTS_RELEASED},
    {CTE_NOTIFY_FAILED, on_ct_waiting_notify_failed, CTS_RELEASED},
    {CTE_FIRST_CALL_END, on_ct_waiting_notify_first_call_end, CTS_RELEASED},
    {CTE_SECOND_CALL_END, on_ct_waiting_notify_second_call_end, CTS_WAITING_NOTIFY},
    // The consultation call has failed, but the transfer of the first call goes on.
    {CTE_REMOTE_BUSY, on_ct_waiting_notify_second_call_end, CTS_WAITING_NOTIFY},
};

constexpr state_entry<ct_session> ct_session_state_entry[] = {
    {CTS_CONNECTING, ct_connecting_state_op_array},
    {CTS_REMOTE_RINGING, ct_remote_ringing_state_op_array},
    {CTS_WAITING_REFER_RESPONSE, ct_waiting_refer_response_op_array},
    {CTS_WAITING_NOTIFY, ct_waiting_notify_op_array},
};

constexpr state_handle<ct_session> ct_session_state_handle{ct_session_state_entry};

ct_session& ct_session_create(line& ln, ct_role role) {
    return klist_push_back(ln.ct_sessions, std::make_unique<ct_session>(ln, role));
}

call* take_over(ct_session& session, call& c) {
    ct_session_part_with(c);
    return &klist_push_back(session.calls, call_detach(c));
}

ct_session& begin_as_transferor(call& party, std::string_view target, std::string_view replaces) {
    ct_session& session = ct_session_create(line_of(party), CT_TRANSFEROR);
    session.first_call = take_over(session, party);
    session.refer_trans = phone_refer(party, target, replaces);
    ktimer_set(timers_of(session), session.refer_trans ? outcome_patience : 0ms, ct_session_give_up_timer,
               session);
    return session;
}

} // namespace

void phone_transfer(call& party, std::string_view target) { begin_as_transferor(party, target, {}); }

void phone_transfer_attended(call& party, call& consultation) {
    const osip_dialog_t& dialog = *consultation.dialog;
    const std::string target = consultation.refer_target.empty()
                                   ? "<" + to_text(*dialog.remote_uri->url) + ">"
                                   : consultation.refer_target;
    const std::string replaces = dialog_replaces_value(dialog);
    LOG("\n\t%s\n", replaces.c_str());
    phone_disable_media(consultation); // the user has hung up, and may soon talk to somebody else
    ct_session& session = begin_as_transferor(party, target, replaces);
    session.second_call = take_over(session, consultation);
}

transaction* phone_refer(call& c, std::string_view target, std::string_view replaces,
                         std::string_view request_target) {
    std::string number(target);
    take_line_prefix(number);
    const sip_address refer_to = parse_dialled(number, *c.account);
    if (!refer_to)
        return nullptr;
    if (!replaces.empty())
        add_param(refer_to->url->url_headers, "Replaces", replaces);
    sip_message refer = build_refer_msg(leg_of(c), *refer_to, request_target);
    if (refer)
        return send_request(phone_of(c), std::move(refer));
    LOG("\t\tbuild refer message error!\n");
    return nullptr;
}

void refer_answered(transaction& trans, bool accepted) {
    transaction_hand_over(trans);
    if (ct_session* session = phone_search_ct_session_by_transaction(phone_of(trans), trans)) {
        LOG("\t\trefer %s!\n", accepted ? "successful" : "failed");
        return ct_session_post(*session, accepted ? CTE_REFER_SUCCESS : CTE_REFER_FAILED);
    }
    LOG("\t\tno transfer session found for refer response!\n");
    call* c = phone_search_call_by_dialog_uac(phone_of(trans), trans.request());
    if (!c)
        LOG("\t\tno call found for refer response!\n");
    else if (!call_is_current(*c))
        LOG("\t\tnot current call!\n");
    else
        line_change_state(line_of(*c), accepted ? LNE_SUCCESS : LNE_FAIL);
}

void ct_session_begin_as_transferee(call& first, std::unique_ptr<call> second) {
    ct_session& session = ct_session_create(line_of(first), CT_TRANSFEREE);
    session.first_call = &first;
    session.second_call = &klist_push_back(session.calls, std::move(second));
    ktimer_set(timers_of(session), target_patience, ct_session_give_up_timer, session);
}

void ct_session_abandon(ct_session& session) {
    klist_push_back(session.calls, call_detach(*session.first_call));
    ct_session_post(session, CTE_FIRST_CALL_END);
}

void ct_session_part_with(call& c) {
    ct_session* session = phone_search_ct_session_by_call(c);
    if (!session)
        return;
    const bool is_first = session->first_call == &c;
    let_go(is_first ? session->first_call : session->second_call);
    ct_session_post(*session, is_first ? CTE_FIRST_CALL_END : CTE_SECOND_CALL_END);
}

void ct_session_post(ct_session& session, ct_event event) {
    state_proc_event(ct_session_state_handle, event, session);
}

} // namespace quorin
