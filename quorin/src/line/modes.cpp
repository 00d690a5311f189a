#include "line/modes.h"

#include "line/holding.h"
#include "line/transfer.h"
#include "media/call_media.h"
#include "model/phone.h"
#include "platform/text.h"
#include "sip/call_senders.h"
#include "sip/ct_session.h"
#include "stack/dialog.h"

namespace quorin {
namespace {

constexpr size_t max_number_body = 127;

int join_with_current_call(line& ln, call& party) {
    phone_transfer_attended(party, *ln.current_call);
    line_ui_say(ln, {.standard = {"idle"}});
    line_show_pending_call(ln);
    return 0;
}

bool mode5_hold(line& ln) {
    if (ln.calls.size() + 1 < gi_max_pending_call)
        return hold_current_call(ln);
    LOG("\t\tdisable retrieve\n");
    return false;
}

} // namespace

int on_mode1_ct_dial_lue_input(line& ln) {
    ln.dialled = platform::trim(one_line(ln.input));
    return on_ct_waiting_lue_hook_off(ln);
}

int on_mode2_dial_lue_input(line& ln) {
    take_dialled_number(ln);
    if (line_find_pending(ln, CALL_HELD))
        return offer_blind_transfer(ln);
    if (!call_dialled_number(ln))
        return -1;
    line_ui_say(ln, {.standard = {"ss", connecting_text(ln)},
                     .body = platform::cut("number: " + ln.dialled + "\n", max_number_body)});
    return 0;
}

int on_mode2_dialing_lue_hook_off(line& ln) {
    if (call* party = line_find_pending(ln, CALL_HELD)) {
        phone_transfer(*party, ln.dialled);
        line_show_pending_call(ln);
    } else {
        show_idle_and_record(ln);
    }
    hang_up_current_call(ln);
    return 0;
}

int on_mode2_connected_lue_transfer(line& ln) {
    call* party = line_find_pending(ln, CALL_HELD);
    return party ? join_with_current_call(ln, *party) : -1;
}

int on_mode2_connected_lue_conf(line& ln) {
    const call* held = line_find_pending(ln, CALL_HELD);
    if (!held)
        return -1;
    const std::string bridge = "conf_" + uri_escape_user(user_of(held->dialog->local_uri));
    if (!phone_refer(*ln.current_call, bridge, dialog_replaces_value(*held->dialog))) {
        LOG("\t\trefer error!\n");
        return -1;
    }
    ln.xfer_flag = XFER_CONFERENCE;
    return 0;
}

int on_mode3_connected_lue_transfer(line& ln) {
    if (on_mode2_connected_lue_transfer(ln) == 0)
        return 0;
    line_follow_up(ln, line_transfer_ex_timer);
    return -1;
}

int on_mode3_connected_lue_transfer_ex(line& ln) { return on_connected_lue_transfer(ln); }

int on_mode4_connected_lue_hook_flash(line& ln) {
    ln.flash_flag = true;
    phone_flashhook(ln);
    return 0;
}

int on_mode4_refer_lue_input(line& ln) {
    take_dialled_number(ln);
    phone_refer(*ln.current_call, ln.dialled, {}, phone_of(ln).proxy);
    line_ui_say(ln, {.standard = {"ss", "display REFERING"}});
    return 0;
}

int mode4_on_connected_lne_retrieve(line& ln) {
    if (call* party = party_to_transfer(ln))
        return join_with_current_call(ln, *party);
    phone_bye(*ln.current_call);
    return 0;
}

int mode4_on_connected_lne_held(line& ln) {
    line_follow_up(ln, std::exchange(ln.flash_flag, false) ? mode4_lne_retrieve_timer : mode4_lne_held_timer);
    return 0;
}

int mode4_on_idle_in_held_lne_call_in(line& ln) {
    ln.flash_flag = false;
    phone_connect(*ln.current_call);
    return 0;
}

int mode5_on_connected_lue_hold(line& ln) {
    if (!mode5_hold(ln))
        return -1;
    line_ui_say(ln, {.standard = {"LED:ON", "display HOLDING", "ss"}, .new_ui = {"IDLE\nreason: hold\n"}});
    return 0;
}

int mode5_on_connected_lue_hook_flash(line& ln) {
    if (!mode5_hold(ln))
        return -1;
    line_ui_say(ln, {.standard = {"LED:ON", "dial", "dl"}, .new_ui = {"DIAL\nreason: hold\n"}});
    ln.flash_flag = true;
    return 0;
}

int mode5_on_dial_lue_input(line& ln) {
    take_dialled_number(ln);
    if (!call_dialled_number(ln))
        return -1;
    if (ln.calls.empty()) {
        line_ui_say(ln, {.standard = {"ss", connecting_text(ln)}, .new_ui = {"CONNECTING\nreason: call\n"}});
    } else {
        line_ui_cmd(ln, "ss");
        line_ui_cmd(ln, "display PRESS 'Esc' FOR UNATTENDED TRANSFER");
    }
    return 0;
}

int mode5_on_ct_dial_lue_input(line& ln) {
    take_dialled_number(ln);
    if (on_ct_waiting_lne_ct_wt_timeout(ln) != 0)
        return -1;
    line_ui_say(ln, {.standard = {"ss", "display HANGUP FOR BLNDXFR"},
                     .new_ui = {"TRANSFERING\nmessage: HANGUP FOR BLIND TRANSFER\n"}});
    return 0;
}

int mode5_on_ct_waiting_lue_hook_off(line& ln) {
    if (call* held = line_find_pending(ln, CALL_HELD)) {
        phone_bye(*held);
        show_idle(ln);
    } else {
        line_ui_cmd(ln, "ss");
        line_ui_cmd(ln, "idle");
        line_show_pending_call(ln);
        line_ui_cmd(ln, build_cdr_1(get_line_id(ln), line_end_record(ln)));
    }
    hang_up_current_call(ln);
    return 0;
}

int mode5_on_holding_lne_retrieve(line& ln) { return show_peer_resumed(ln); }

int mode5_on_holding_lne_refresh(line& ln) {
    if (!take_ended_call(ln))
        return -1;
    const call_record record = line_end_record(ln);
    line_ui_say(ln, {.standard = {"bz", "display CALL END", build_cdr_1(get_line_id(ln), record)},
                     .old_ui = {"REASON CALLEND", "hu"},
                     .new_ui = {"CALLEND\n", "CDR\n" + cdr_fields(record)}});
    return drop_ended_call(ln, long_call_end_wait);
}

int lne_invite_fail(line& ln) {
    if (!ln.event_call) {
        LOG("\t\tCann't find pending call\n");
        return -1;
    }
    line_make_current(*ln.event_call);
    phone_enable_media(*ln.current_call);
    line_ui_say(ln, {.standard = {callstate_text(ln)}});
    report_used_alias_state(ln, "USED", line_get_user_name(ln));
    return 0;
}

} // namespace quorin
