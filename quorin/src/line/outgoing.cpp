#include "line/outgoing.h"

#include "line/transfer.h"
#include "media/call_media.h"
#include "sip/call_senders.h"
#include "sip/ct_session.h"

namespace quorin {
namespace {

constexpr std::pair<int, const char*> ict_4xx_err[] = {
    {404, "VACANT NUMBER"},
    {408, "NO ANSWER"},
    {484, "PARTIAL DIAL"},
};

void limit_ringing_time(line& ln) {
    if (gi_caller_drop_call_exp != 0ms)
        line_set_state_timer(ln, gi_caller_drop_call_exp, lne_caller_drop_call_timer);
}

bool answered_with_t38(call& c) { return line_of(c).t38_enabled && c.t38_pending; }

// The channel may already carry the early media, whose source need not be the party that answered.
void switch_media_to_answer(call& c) {
    phone_disable_media(c);
    if (answered_with_t38(c))
        phone_set_t38_channel_info(c, true);
    else
        phone_set_channel_info(c);
    phone_enable_media(c);
}

int show_answer(line& ln) {
    ln.current_call->early_media = false;
    call_start(*ln.current_call);
    line_ui_say(ln,
                {.standard = {"ss", callstate_text(ln, 0)}, .body = callstate_body(ln, with_line_end, 0)});
    show_pending(ln);
    line_ui_say(ln, {.standard = {"CONNECTED"}});
    report_used_alias_state(ln, "USED", line_get_user_name(ln));
    return 0;
}

// When it was the consultation call of a transfer, the held party is transferred all the same.
int give_up_call(line& ln) {
    call* party = party_to_transfer(ln);
    const std::string target = ln.current_call ? ln.current_call->refer_target : ln.dialled;
    hang_up_current_call(ln);
    if (party) {
        phone_transfer(*party, target);
        line_show_pending_call(ln);
    }
    return 0;
}

int wait_for_hang_up(line& ln) {
    line_set_state_timer(ln, long_call_end_wait, line_call_end_timeout_timer);
    return 0;
}

int end_by_timeout(line& ln, std::initializer_list<std::string_view> standard) {
    line_ui_say(ln, {.standard = standard, .old_ui = {"REASON CALLEND", "hu"}, .body = "reason: TIME OUT\n"});
    line_send_record(ln);
    hang_up_current_call(ln);
    return wait_for_hang_up(ln);
}

int show_late_refusal(line& ln, const char* line_end) {
    const std::string reason = busy_display(ln);
    line_ui_say(ln, {.standard = {"bz", "display " + reason},
                     .old_ui = {"REASON LINEBUSY", "hu"},
                     .body = "reason: " + reason + line_end});
    line_send_record(ln);
    return wait_for_hang_up(ln);
}

} // namespace

int on_dialing_lne_remote_ringing(line& ln) {
    limit_ringing_time(ln);
    return on_remote_in_prog_lne_remote_ringing(ln);
}

int on_remote_in_prog_lne_remote_ringing(line& ln) {
    line_ui_say(ln, {.standard = {"wt"}, .old_ui = {"wt"}});
    return 0;
}

int on_dialing_lne_remote_in_prog(line& ln) {
    if (!gi_virtual_rb_tone) {
        ln.current_call->early_media = true;
        line_ui_cmd(ln, "ss");
        phone_init_media(*ln.current_call, use_remote_sdp);
    }
    limit_ringing_time(ln);
    return 0;
}

int on_dialing_lne_remote_answer(line& ln) {
    phone_ack(*ln.current_call);
    phone_init_media(*ln.current_call, use_remote_sdp);
    return show_answer(ln);
}

int on_remote_ringing_lne_remote_answer(line& ln) {
    call& c = *ln.current_call;
    phone_ack(c);
    if (c.early_media)
        switch_media_to_answer(c);
    else if (answered_with_t38(c))
        phone_init_t38_media(c, use_remote_sdp, true);
    else
        phone_init_media(c, use_remote_sdp);
    return show_answer(ln);
}

int on_remote_in_prog_lne_remote_answer(line& ln) {
    phone_ack(*ln.current_call);
    switch_media_to_answer(*ln.current_call);
    return show_answer(ln);
}

int on_dialing_lne_held(line& ln) {
    phone_ack(*ln.current_call);
    call_start(*ln.current_call);
    return 0;
}

int on_dialing_lue_hook_off(line& ln) {
    if (ui_is_standard())
        show_idle(ln);
    line_send_record(ln);
    return give_up_call(ln);
}

int on_remote_ringing_lue_hook_off(line& ln) {
    show_idle_and_record(ln);
    return give_up_call(ln);
}

int on_dialing_lne_timeout(line& ln) { return end_by_timeout(ln, {"display CALL END", "bz"}); }
int on_remote_in_prog_lne_timeout(line& ln) { return end_by_timeout(ln, {"bz", "display CALL END"}); }

int on_dialing_lne_remote_busy(line& ln) {
    const std::string reason = busy_display(ln);
    line_ui_say(ln, {.standard = {"display " + reason, "bz"},
                     .old_ui = {"REASON LINEBUSY", "hu"},
                     .body = reason + "\n"});
    if (!ui_is_standard() || !line_get_user_name(ln).empty())
        line_send_record(ln);
    return wait_for_hang_up(ln);
}

int on_remote_ringing_lne_remote_busy(line& ln) { return show_late_refusal(ln, ""); }
int on_remote_in_prog_lne_remote_busy(line& ln) { return show_late_refusal(ln, "\n"); }

const char* busy_display(const line& ln) {
    for (const auto& [status, text] : ict_4xx_err) {
        if (status == ln.last_final_status)
            return text;
    }
    return "LINE BUSY";
}

} // namespace quorin
