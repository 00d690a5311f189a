#include "line/transfer.h"

#include "sip/call_senders.h"
#include "sip/ct_session.h"

namespace quorin {
namespace {

void begin_transfer(line& ln, call& party) {
    ln.xfer_flag = XFER_CONSULTING;
    ln.xfer_party = &party;
    ln.consultation = {};
}

} // namespace

call* party_to_transfer(line& ln) {
    const bool goes_on = ln.xfer_flag == XFER_CONSULTING && ln.xfer_party &&
                         call_is_pending(*ln.xfer_party) && ln.consultation == ln.current_call.get();
    return goes_on ? ln.xfer_party.get() : nullptr;
}

void line_forget_stale_transfer(line& ln) {
    const bool is_choosing_target = line_is_in(ln, {LS_CT_DIAL, LS_CT_WAITING, LS_REMOTE_BUSY});
    const bool is_consulting = ln.consultation && !line_is_in(ln, {LS_IDLE, LS_IDLE_IN_HELD, LS_CALL_END});
    const bool is_in_conference = ln.xfer_flag == XFER_CONFERENCE && ln.state == LS_CONNECTED;
    if (!is_choosing_target && !is_consulting && !is_in_conference)
        ln.xfer_flag = XFER_NONE;
}

int offer_blind_transfer(line& ln) {
    line_ui_say(ln, {.standard = {"ss", "display HANGUP FOR BLNDXFR"},
                     .body = "message: HANGUP FOR BLIND TRANSFER\n"});
    line_set_state_timer(ln, blind_transfer_time, line_ct_waiting_timeout);
    return 0;
}

int on_connected_lue_transfer(line& ln) {
    if (ui_is_reduced() || !hold_current_call(ln, at_front))
        return -1;
    begin_transfer(ln, *ln.calls.begin());
    line_ui_say(ln, {.standard = {"LED:ON", "dial", "dl"}, .body = "reason: transfer\n"});
    return 0;
}

int on_dial_lue_transfer(line& ln) {
    call* party = line_find_pending(ln, CALL_HELD);
    if (!party)
        return -1;
    begin_transfer(ln, *party);
    return 0;
}

int on_ct_dial_lue_input(line& ln) {
    LOG("\t\tcopy input %s to contact\n", ln.input.c_str());
    take_dialled_number(ln);
    return offer_blind_transfer(ln);
}

int on_ct_dial_lue_transfer(line& ln) { return ui_is_reduced() ? -1 : take_back(party_to_transfer(ln)); }

int on_ct_waiting_lue_hook_off(line& ln) {
    if (call* party = party_to_transfer(ln)) {
        phone_transfer(*party, ln.dialled);
        show_idle(ln);
    } else {
        line_ui_cmd(ln, "idle");
        line_show_pending_call(ln);
    }
    return 0;
}

int on_ct_waiting_lne_ct_wt_timeout(line& ln) {
    cut_send_key(ln.dialled);
    if (!call_dialled_number(ln))
        return -1;
    ln.consultation = ln.current_call.get();
    line_ui_say(ln, {.standard = {"ss", connecting_text(ln)}, .body = "number: " + ln.dialled + "\n"});
    return 0;
}

int on_dialing_lue_transfer(line& ln) {
    call* party = party_to_transfer(ln);
    if (!party)
        return -1;
    hang_up_current_call(ln);
    ln.xfer_flag = XFER_NONE;
    if (take_back(party) == 0)
        return 0;
    emulate_flash(ln); // no call is left for this state to wait for
    return -1;
}

int on_remote_busy_lue_transfer(line& ln) {
    call* party = party_to_transfer(ln);
    if (ln.xfer_flag != XFER_CONSULTING)
        LOG("\t\tnot in transfer mode!\n");
    else if (!party)
        LOG("\t\tno pending call!\n");
    return take_back(party);
}

int on_idle_lne_local_ring(line& ln) {
    line_ui_say(ln, {.standard = {"rg1", "display TRANSFER FAILED"}});
    return 0;
}

int on_local_ringing_lue_hook_on(line& ln) {
    if (!ln.current_call || !resume_call(*ln.current_call)) {
        line_set_state_timer(ln, 0ms, line_ring_back_end_timer); // the call is a held one again
        return -1;
    }
    line_ui_say(ln, {.standard = {"ss", "dial", callstate_text(ln)}, .body = callstate_body(ln)});
    show_call_in_use(ln);
    return 0;
}

int on_local_ringing_lne_call_end(line& ln) {
    line_ui_say(ln, {.standard = {"ss"}, .old_ui = {"hu"}});
    show_idle(ln);
    if (ln.current_call)
        phone_drop_call(*ln.current_call);
    return 0;
}

} // namespace quorin
