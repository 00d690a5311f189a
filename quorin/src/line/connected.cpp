#include "line/connected.h"

#include "line/transfer.h"
#include "platform/text.h"
#include "sip/call_senders.h"
#include "sip/ct_session.h"

namespace quorin {
namespace {

call* waiting_call(line& ln) {
    call* waiting = line_find_pending(ln, CALL_WAITING);
    if (!waiting)
        LOG("\t\tNo pending call\n");
    return waiting;
}

int answer_instead(call& waiting) {
    resume_call(waiting);
    return on_connected_lne_refresh(line_of(waiting));
}

} // namespace

int on_connected_lue_input(line& ln) {
    ln.dialled = platform::trim(one_line(ln.input));
    phone_dtmf(ln);
    return 0;
}

int on_connected_lue_hook_off(line& ln) {
    if (call* party = party_to_transfer(ln)) {
        phone_transfer_attended(*party, *ln.current_call);
        line_ui_cmd(ln, "idle");
        line_show_pending_call(ln);
        return 0;
    }
    show_idle_and_record(ln);
    phone_bye(*ln.current_call);
    ln.flash_flag = false;
    return 0;
}

int on_connected_lue_t38(line& ln) {
    if (!ln.t38_enabled || phone_reinvite(*ln.current_call, REINVITE_T38))
        return 0;
    LOG("\t\treinvite failed!\n");
    return -1;
}

int on_connected_lne_call_end(line& ln) {
    LOG_CHECKPOINT();
    return end_call_for_peer(ln, short_call_end_wait);
}

int on_connected_retrieve_fail(line& ln) {
    line_ui_say(ln, {.standard = {"display CALL END"}});
    line_send_record(ln);
    line_ui_say(ln, {.standard = {"bz"}, .old_ui = {"REASON CALLEND", "hu"}});
    ln.flash_flag = false;
    phone_bye(*ln.current_call);
    return 0;
}

int on_connected_lne_refresh(line& ln) {
    line_ui_say(ln, {.standard = {callstate_text(ln)}, .body = callstate_body(ln, without_line_end)});
    show_call_in_use(ln);
    return 0;
}

int on_connected_lne_gen_indication_tone(line& ln) {
    line_ui_cmd(ln, "tonef5");
    return 0;
}

int on_connected_dispatching_keep_hold(line& ln) {
    call* waiting = waiting_call(ln);
    if (!waiting)
        return -1;
    // Once answered it is a held call, whether or not its peer could be told.
    phone_connect(*waiting, keep_disabled);
    line_keep_held(*waiting, at_front);
    if (phone_reinvite(*waiting, REINVITE_HOLD))
        return on_connected_lne_refresh(ln);
    LOG("\t\treinvite failed!\n");
    return -1;
}

int on_connected_dispatching_keep_reject(line& ln) {
    call* waiting = waiting_call(ln);
    if (!waiting)
        return -1;
    phone_hang_up(*waiting);
    return 0;
}

int on_connected_dispatching_drop_answer(line& ln) {
    call* waiting = waiting_call(ln);
    if (!waiting)
        return -1;
    phone_bye(*ln.current_call);
    return answer_instead(*waiting);
}

int on_connected_dispatching_hold_answer(line& ln) {
    call* waiting = waiting_call(ln);
    return waiting && hold_current_call(ln) ? answer_instead(*waiting) : -1;
}

} // namespace quorin
