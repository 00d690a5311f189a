/*
 * Provides the steps from which the line's handlers are built: messages, dialling, holding,
 * resuming and ending. They work on two shared fields, ln.current_call and ln.dialled. The number
 * must be stored by take_dialled_number before connecting_text or call_dialled_number can use it,
 * and the callstate texts need a current call.
 */
#include "line/steps.h"

#include "platform/text.h"
#include "sip/call_senders.h"
#include "sip/place_call.h"

namespace quorin {
namespace {

using platform::format;

constexpr size_t max_connecting_text = 127;

} // namespace

void show_pending(line& ln) {
    if (!ui_is_reduced())
        line_show_pending_call(ln);
}

void show_idle(line& ln) {
    line_ui_say(ln, {.standard = {"idle"}});
    show_pending(ln);
}

// The standard dialect gets the idle screen before the record; the others get the record first and
// no idle text.
void show_idle_and_record(line& ln) {
    if (ui_is_standard())
        show_idle(ln);
    line_send_record(ln);
    if (!ui_is_standard())
        show_pending(ln);
}

std::string callstate_text(const line& ln, std::optional<long long> duration) {
    // The argument of value_or is evaluated even when a duration is given, so ln.current_call must
    // not be null in either case.
    return format("callstate %s,%s,%lld", line_get_user_name(ln).c_str(), line_get_display_name(ln).c_str(),
                  duration.value_or(call_duration(*ln.current_call)));
}

std::string callstate_body(const line& ln, last_line_end end, std::optional<long long> duration) {
    return format("number: %s\nname: %s\nduration: %lld%s", line_get_user_name(ln).c_str(),
                  line_get_display_name(ln).c_str(), duration.value_or(call_duration(*ln.current_call)),
                  end == with_line_end ? "\n" : "");
}

void show_call_in_use(line& ln) {
    line_show_pending_call(ln);
    report_used_alias_state(ln, "USED", line_get_user_name(ln));
}

void show_call_taken_back(line& ln) {
    line_ui_say(ln, {.standard = {"ss", callstate_text(ln)}, .body = callstate_body(ln)});
    show_call_in_use(ln);
}

std::string connecting_text(const line& ln) {
    return platform::cut("display CONNECTING " + ln.dialled, max_connecting_text);
}

// Cuts at the last '#': "1234#" becomes "1234" and "12#34#" becomes "12#34". Without a '#', rfind
// gives npos and substr keeps everything; a lone "#" is left as it is.
void cut_send_key(std::string& number) {
    if (!gi_pound_key_as_digit && !gi_mul_svr && !gi_mul_num && number.size() > 1)
        number = platform::trim(number.substr(0, number.rfind('#')));
}

void take_dialled_number(line& ln) {
    ln.dialled = platform::trim(one_line(ln.input));
    cut_send_key(ln.dialled);
}

bool call_dialled_number(line& ln) {
    const invite_result result = phone_invite(ln, ln.dialled);
    if (result == INVITE_SENT)
        return true;
    const char* reason = result == INVITE_NO_ACCOUNT ? "display NOT REGISTERED" : "display LINE ERROR";
    line_ui_say(ln, {.standard = {"ss", reason, "bz"}});
    return false;
}

bool hold_current_call(line& ln, queue_end end) {
    if (!phone_reinvite(*ln.current_call, REINVITE_HOLD)) {
        LOG("\t\treinvite failed!\n");
        return false;
    }
    line_keep_held(*ln.current_call, end);
    return true;
}

// A CALL_WAITING call has not been answered yet, so it is connected; any other kind needs a
// re-INVITE, the only branch that gives false.
bool resume_call(call& c) {
    if (c.kind == CALL_WAITING) {
        phone_connect(c);
    } else if (!phone_reinvite(c, REINVITE_RETRIEVE)) {
        LOG("\t\treinvite falied\n");
        line_keep_held(c, at_front);
        return false;
    }
    line_make_current(c);
    return true;
}

int take_back(call* c) {
    if (!c || !resume_call(*c))
        return -1;
    // By now resume_call has made this the current call, which the texts read.
    show_call_taken_back(line_of(*c));
    return 0;
}

void hang_up_current_call(line& ln) {
    if (ln.current_call)
        phone_hang_up(*ln.current_call);
}

int end_call_for_peer(line& ln, milliseconds wait) {
    line_ui_say(ln, {.standard = {"bz", "display CALL END"}, .old_ui = {"REASON CALLEND", "hu"}});
    // The record goes out while the call is still current; drop_ended_call gives it up.
    line_send_record(ln);
    return drop_ended_call(ln, wait);
}

int drop_ended_call(line& ln, milliseconds wait) {
    // Runs on only if the handler's row leads to LS_CALL_END or LS_REMOTE_BUSY; in another state
    // line_stop_stale_timer stops it.
    line_set_state_timer(ln, wait, line_call_end_timeout_timer);
    phone_drop_call(*ln.current_call);
    ln.flash_flag = false;
    return 0;
}

int emulate_flash(line& ln) {
    // Armed first because the hang-up has to be handled before the pick-up.
    line_follow_up(ln, line_hook_off_timer);
    line_follow_up(ln, line_hook_on_timer);
    return 0;
}

int log_event(line& /*ln*/) {
    LOG_CHECKPOINT();
    return 0;
}

} // namespace quorin
