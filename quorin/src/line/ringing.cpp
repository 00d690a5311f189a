/*
 * Takes a ringing line from the first message about the caller to the answer, the refusal or the
 * timeout. A handler that starts the ringing also arms a state timer, whose expiry returns as an
 * event for one of the timeout handlers. Handlers that end a call update the display first and
 * hang up or drop the call last, because the steps before still work with ln.current_call.
 */
#include "line/ringing.h"

#include "media/call_media.h"
#include "model/app.h"
#include "platform/text.h"
#include "sip/call_senders.h"
#include "sip/incoming_invite.h"

namespace quorin {
namespace {

using platform::format;

// Limits the number together with its line id; the display name is not cut here.
constexpr size_t max_caller_number = 127;

std::string caller_number(const line& ln) {
    return platform::cut(with_line_id(get_line_id(ln), line_get_user_name(ln)), max_caller_number);
}

std::string caller_identity(const line& ln) {
    return format("ci(%s,%s)", caller_number(ln).c_str(), line_get_display_name(ln).c_str());
}

std::string ring_command(const line& ln) { return format("rg%d", ln.ring_type); }

int wait_for_answer(line& ln) {
    line_set_state_timer(ln, unanswer_exp, line_incoming_call_noresponse_timeout);
    return 0;
}

void show_ringing_ended(line& ln) {
    line_ui_say(ln, {.standard = {"ss"}, .old_ui = {"hu"}});
    show_idle_and_record(ln);
}

// Sends no record, unlike show_ringing_ended, so a caller that needs one sends it itself.
void show_nobody_answered(line& ln) {
    line_ui_cmd(ln, "ss");
    show_idle(ln);
}

int refuse_ringing_call(line& ln, int status) {
    show_ringing_ended(ln);
    phone_hang_up(*ln.current_call, status);
    return 0;
}

} // namespace

int on_idle_lne_call_in(line& ln) {
    LOG("\t\tincoming call\n");
    const std::string identity = caller_identity(ln);
    line_ui_say(ln,
                {.standard = {identity, ring_command(ln)},
                 .old_ui = {identity},
                 .body = "nunmber: " + caller_number(ln) + "\nname: " + line_get_display_name(ln) + "\n"});
    if (!alias_forwards(*ln.account, FORWARD_NO_ANSWER))
        return wait_for_answer(ln);
    // A line has one state timer, so this one stands in for that of wait_for_answer, and its
    // expiry posts LNE_NOANSWER_FORWARD instead of LNE_LOCAL_TIMEOUT.
    line_set_state_timer(ln, unanswer_fw_exp, line_incoming_call_noanswer_forward);
    return 0;
}

int on_dial_lne_call_in(line& ln) {
    line_ui_say(ln, {.standard = {"idle", caller_identity(ln), ring_command(ln)}});
    return wait_for_answer(ln);
}

int on_ringing_lue_hook_on(line& ln) {
    LOG("\t\tline handle hook up\n");
    trace("call i_sdp_flag:%d\n", ln.current_call->i_sdp_flag);
    phone_connect(*ln.current_call);
    // The call begins now, so a duration of 0 is given in place of the measured one.
    line_ui_say(ln, {.standard = {"ss", "CONNECTED", callstate_text(ln, 0)},
                     .body = callstate_body(ln, with_line_end, 0)});
    show_pending(ln);
    report_used_alias_state(ln, "USED", line_get_user_name(ln));
    return 0;
}

// SIP 486 means Busy Here; the 480 of the next handler means Temporarily Unavailable.
int on_ringing_lue_hook_off(line& ln) { return refuse_ringing_call(ln, 486); }
int on_ringing_lue_dnd(line& ln) { return refuse_ringing_call(ln, 480); }

int on_ringing_lne_call_end(line& ln) {
    show_ringing_ended(ln);
    phone_drop_call(*ln.current_call);
    return 0;
}

int on_ringing_noresponse_timeout(line& ln) {
    show_nobody_answered(ln);
    line_send_record(ln);
    if (gi_omode == 5)
        phone_unanswer(*ln.current_call, 180);
    phone_hang_up(*ln.current_call, 408);
    return 0;
}

int on_ringing_noanswer_forward(line& ln) {
    LOG("\t\tno answer forward\n");
    show_nobody_answered(ln);
    line_send_record(ln);
    // The forward works on the call's INVITE transaction, so it comes before phone_drop_call.
    forward_process(*ln.current_call->invite_trans, *ln.account);
    phone_drop_call(*ln.current_call);
    return 0;
}

void line_ring_waiting_call(line& ln) {
    // This runs from on_change, so it only arms a timer of 0ms; the call then rings from that
    // timer's own run and not inside the change of state.
    if (ln.state == LS_IDLE && !ln.current_call && line_find_pending(ln, CALL_WAITING))
        ktimer_restart(timers_of(ln), 0ms, line_waiting_call_timer, ln);
}

// Another event may have taken the line, or the call, meanwhile.
int line_waiting_call_timer(line& ln) {
    call* waiting = line_find_pending(ln, CALL_WAITING);
    if (waiting && ln.state == LS_IDLE && !ln.current_call && line_takes(ln, LNE_CALL_IN))
        phone_ring_waiting_call(*waiting);
    return KTIMER_DONE;
}

int on_idle_lne_retrieve(line& ln) {
    const std::string user = line_get_user_name(ln);
    line_ui_say(ln, {.standard = {"SCRI PICK UP TO RECONNECT " + user, "lchold"},
                     .body = "number: " + user + "\nname: " + line_get_display_name(ln) + "\n"});
    return wait_for_answer(ln);
}

int on_retrieving_lue_hook_on(line& ln) {
    LOG("\t\tline handle hook up\n");
    phone_enable_media(*ln.current_call);
    line_ui_say(
        ln, {.standard = {"dial", "ss", callstate_text(ln)}, .body = callstate_body(ln, without_line_end)});
    show_pending(ln);
    report_used_alias_state(ln, "USED", line_get_user_name(ln));
    // Posts LNE_LOCAL_TIMEOUT after 500ms, provided that the line is then still in LS_CONNECTED.
    line_set_state_timer(ln, indication_tone_delay, lne_indication_tone_timer);
    return 0;
}

int on_retrieving_noresponse_timeout(line& ln) {
    show_nobody_answered(ln);
    // This call was answered before it was held, so there is no INVITE left to refuse with a
    // status such as 408.
    phone_bye(*ln.current_call);
    return 0;
}

} // namespace quorin
