#include "line/holding.h"

#include "media/call_media.h"
#include "model/call_search.h"
#include "sip/call_senders.h"
#include "sip/ct_session.h"

namespace quorin {
namespace {

// The latest one: calls that came to wait afterwards stand behind it.
call* last_held_call(const line& ln) {
    call* last = nullptr;
    for (call& c : ln.calls) {
        if (c.kind == CALL_HELD)
            last = &c;
    }
    return last;
}

} // namespace

int on_connected_lue_hold(line& ln) {
    if (!hold_current_call(ln))
        return -1;
    line_ui_say(ln, {.standard = {"LED:ON", "display HOLDING", "ss"}, .body = "number: " + ln.dialled});
    return 0;
}

int on_connected_lue_hook_flash(line& ln) {
    const bool by_line_key = gi_pending_lbc && ln.selector != 0;
    const contact* chosen = by_line_key ? get_contact_by_id(ln) : nullptr;
    const contact* own = ln.current_call->binding;
    if ((by_line_key && !chosen) || !hold_current_call(ln))
        return -1;

    // A second flash, handled while dialling, takes the other call.
    if (chosen ? chosen->i_call > (chosen == own ? 1 : 0) : ln.calls.size() >= gi_max_pending_call) {
        line_follow_up(ln, line_hook_flash_timer);
        return 0;
    }
    line_ui_say(ln, {.standard = {"LED:ON", "dial", "dl"}, .body = "reason: hold\n"});
    ln.flash_flag = true;
    if (gi_mul_svr || gi_mul_num)
        line_show_pending_call(ln);
    return 0;
}

int on_holding_lue_hold(line& ln) { return ui_is_reduced() ? -1 : take_back(last_held_call(ln)); }

int on_holding_lue_hook_flash(line& ln) {
    if (ui_is_reduced())
        return -1;
    line_ui_say(ln, {.standard = {"dial", "dl"}, .body = "reason: hold\n"});
    return 0;
}

int on_holding_lue_input(line& ln) { return gi_dial_on_hold ? on_dial_lue_input(ln) : -1; }

bool take_ended_call(line& ln) {
    if (ln.event_call)
        line_make_current(*ln.event_call);
    else
        show_pending(ln);
    return ln.current_call != nullptr;
}

int on_holding_lne_refresh(line& ln) {
    return take_ended_call(ln) ? end_call_for_peer(ln, long_call_end_wait) : -1;
}

int show_peer_resumed(line& ln) {
    LOG("\t\tline handle retrieve\n");
    line_ui_cmd(ln, "ss");
    line_ui_say(ln, {.standard = {callstate_text(ln)},
                     .new_ui = {"CONNECTED\nreason: retrieve\n" + callstate_body(ln)}});
    report_used_alias_state(ln, "USED", line_get_user_name(ln));
    return 0;
}

int on_holding_lne_retrieve(line& ln) {
    phone_enable_media(*ln.current_call);
    return show_peer_resumed(ln);
}

int on_connected_lne_held(line& ln) {
    phone_disable_media(*ln.current_call);
    if (gi_lc_music_on_hold)
        line_ui_say(ln, {.standard = {"music"}});
    return 0;
}

int on_held_lue_hook_off(line& ln) {
    show_idle_and_record(ln);
    if (ct_session* transfer = phone_search_ct_session_by_call(*ln.current_call))
        ct_session_abandon(*transfer);
    else
        phone_bye(*ln.current_call);
    return 0;
}

int on_held_lne_retrieve(line& ln) {
    LOG("\t\tline handle retrieve\n");
    line_ui_say(ln, {.standard = {"ss"}, .body = callstate_body(ln)});
    phone_enable_media(*ln.current_call);
    return 0;
}

int on_held_lne_call_end(line& ln) { return end_call_for_peer(ln, long_call_end_wait); }

} // namespace quorin
