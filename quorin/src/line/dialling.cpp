#include "line/dialling.h"

#include "media/call_media.h"
#include "model/call_search.h"

namespace quorin {
namespace {

// With --pending-lbc a line key picks the call of its own binding.
call* chosen_pending_call(line& ln) {
    const contact* binding = gi_pending_lbc && ln.selector != 0 ? get_contact_by_id(ln) : nullptr;
    if (!binding)
        return klist_first(ln.calls);
    ln.selector = 0;
    return klist_search_ex(ln.calls, [binding](const call& c) { return c.binding == binding; });
}

} // namespace

int on_idle_lue_hook_on(line& ln) {
    line_ui_say(ln, {.standard = {"dial", "dl"}, .old_ui = {"dl"}});
    return 0;
}

int on_idle_error_lue_hook_on(line& ln) {
    if (gi_p2p != P2P_OFF)
        return on_idle_lue_hook_on(ln);
    line_ui_say(ln, {.standard = {"idle", "bz"}, .old_ui = {"hu"}, .body = "reason: NOT LOGIN\n"});
    return 0;
}

int on_idle_lne_refresh(line& ln) {
    line_show_pending_call(ln);
    return 0;
}

int on_idle_lue_retrieve(line& ln) {
    line_ui_cmd(ln, "dial");
    return on_dial_lue_hold(ln);
}

int on_dial_lue_hook_off(line& ln) {
    line_ui_say(ln, {.standard = {"ss"}});
    show_idle(ln);
    ln.rpid_name.clear();
    return 0;
}

int on_dial_lue_input(line& ln) {
    take_dialled_number(ln);
    if (!call_dialled_number(ln))
        return -1;
    line_ui_say(ln, {.standard = {"ss", connecting_text(ln)}, .body = "number: " + ln.dialled + "\n"});
    if (gi_virtual_rb_tone)
        line_ui_say(ln, {.standard = {"wt"}});
    return 0;
}

int on_dial_lue_hold(line& ln) { return ui_is_reduced() ? -1 : take_back(chosen_pending_call(ln)); }

int on_dial_lue_hook_flash(line& ln) {
    LOG_CHECKPOINT();
    return on_dial_lue_hold(ln);
}

int on_dial_lne_retrieve(line& ln) {
    phone_enable_media(*ln.current_call);
    line_ui_cmd(ln, "ss");
    line_ui_say(ln, {.standard = {callstate_text(ln)}, .body = callstate_body(ln, without_line_end)});
    show_call_in_use(ln);
    line_set_state_timer(ln, indication_tone_delay, lne_indication_tone_timer);
    return 0;
}

int on_call_end_lue_hook_off(line& ln) {
    show_idle(ln);
    return 0;
}

int on_call_end_lue_hook_flash(line& ln) {
    if (on_dial_lue_hold(ln) == 0)
        return 0;
    emulate_flash(ln);
    return -1;
}

} // namespace quorin
