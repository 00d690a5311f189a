/*
 * Shows the resting telephone and turns keys and agent events into the start of a call.
 * idle_display paints the screen from idle_display_buf, which also sets the timer that brings the
 * next text round. call_drop is the way back from the other screens: it clears the traces of a
 * call and enters idle with next_pass. The first key goes into the dial buffer here, and
 * start_dial picks it up when the dialling screen opens.
 */
#include "screens/idle.h"

#include <vector>

#include "devices/led.h"
#include "phone/agent_link.h"
#include "phone/dial_plan.h"
#include "phone/handler.h"
#include "phone/headset.h"
#include "phone/hook.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "platform/syscfg.h"
#include "platform/text.h"
#include "screens/call_end.h"
#include "screens/calling.h"
#include "screens/dial_out.h"
#include "screens/dialing.h"
#include "screens/display.h"
#include "screens/incoming.h"
#include "screens/keys.h"
#include "screens/overlays.h"
#include "screens/screens.h"
#include "ui/ui_output.h"

namespace oskel {
namespace {

using platform::format;

constexpr int rotation_time = 2;
constexpr int not_logged_in_time = 1;

// Lists the notices that are due, in a fixed order. The list is built anew for each display, so a
// notice disappears once its cause is gone.
std::vector<std::string> rotation_items(const oskel_app& phone) {
    constexpr const char* forwarding_lines[] = {"L1 UNCOND FW", "L2 UNCOND FW", "L1 L2 UNCOND FW"};
    std::vector<std::string> items;
    if (phone.missed_calls != 0)
        items.push_back(format("%d %s", phone.missed_calls, translated("CALLS MISSED").c_str()));
    // Zero means no forwarding. In multi-server mode the value less one is the index, so it must
    // lie between 1 and 3: 3 picks "L1 L2 UNCOND FW".
    if (const int forwarding = uncnd_fw_set())
        items.emplace_back(mul_svr ? forwarding_lines[forwarding - 1] : "UNCOND FW SET");
    if (phone.do_not_disturb)
        items.emplace_back("     DND");
    return items;
}

// The agent answers "hd" with its report that starts the dialling screen. A star code needs no agent.
void idle_on_key(oskel_app& phone, std::string_view key) {
    // The key has to be in the buffer before start_dial runs, whether directly or on the agent's
    // report. With an empty buffer, start_dial would call the hot line or wait for input.
    append_key(phone, key);
    if (key.starts_with('*'))
        start_dial(phone);
    vumctrl_write(phone, "hd");
}

void idle_on_pound_key(oskel_app& phone) { idle_on_key(phone, "#"); }

void idle_on_enter_key(oskel_app& phone) { open_page(phone, "127.0.0.1:80/pages/oskel/outgoing-calls.xml"); }

void handle_up_down_key(oskel_app& phone, std::string_view key) {
    open_page(phone, key.starts_with('u') ? "127.0.0.1:80/pages/oskel/unanswered-calls.xml"
                                          : "127.0.0.1:80/pages/oskel/received-calls.xml");
}

void idle_on_redial_key(oskel_app& phone) {
    if (phone.redial_number.empty())
        return;
    // The number is only offered: "hd" goes to the agent now, and the digits follow when the
    // auto-dial time is over.
    change_channel(phone, ui_channel::call);
    vumctrl_write(phone, "hd");
    offer_redial_number(phone, translated("PHONE NO:"));
}

void idle_line_key(oskel_app& phone, int line) {
    if (!is_logged_in(phone, line)) {
        show_text(phone, format("LINE%d NOT LOGIN", line));
        // The short timeout runs idle_display, which replaces the message with the usual text.
        enter_idle(phone, not_logged_in_time);
        return;
    }
    choose_line(phone, line);
    press_handsfree_key(default_headset_dev());
    // Tests and clears the bits of all lines in one step, so the same pending call is not taken up
    // a second time.
    if (std::exchange(phone.pending_bits, 0) != 0)
        switch_to_line(phone, line);
}

void idle_on_redefine_key(oskel_app& phone, std::string_view key) {
    programmable_key(phone, key, "SPEED_DIAL_NUM", idle_line_key);
}

void idle_on_call_pending(oskel_app& phone, std::string_view call) {
    tell_of_other_call(phone, call, "PENDING");
    sound_alert();
}

void idle_on_no_pend() {
    stop_tone_and_music();
    // Undoes the speaker path of the alert, which end_lost_pending_call takes as the sign of a
    // call.
    switch_to_handset();
    msg_led_blinking(msg_led_mode::ringing_off);
}

// On this screen the speaker alerts to a pending call, or rings for one whose transfer has failed.
void end_lost_pending_call(oskel_app& phone) {
    if (hook_in_idle() && current_audio_path() == audio_path::speaker)
        end_lost_call(phone);
}

// "OnIdle", "ScreenFresh" and "OnTimedOut" all just repaint, as the telephone is at rest already.
// The mute key has no call to mute here and switches do-not-disturb instead.
constexpr screen_row idle_rows[] = {
    {"OnDialOut", run<start_dial>},
    {"OnRinging", run<handle_rg>},
    {"OnIncomingCall", run<handle_incoming_call>},
    {"OnIncomingCallPending", run<handle_pending_incoming_call>},
    {"OnCallPending", run<idle_on_call_pending>},
    {"OnIdle", run<idle_display>},
    {"ScreenFresh", run<idle_display>},
    {"OnTimedOut", run<idle_display>},
    {"OnKeyPress", run<idle_on_key>},
    {"OnSKeyPress", run<handle_speaker_key>},
    {"OnHeadSetKeyPress", run<handle_headset_key>},
    {"OnEnterKeyPress", run<idle_on_enter_key>},
    {"OnPoundKeyPress", run<idle_on_pound_key>},
    {"OnUpDownKeyPress", run<handle_up_down_key>},
    {"OnMenuKeyPress", run<oskel_main_menu>},
    {"OnLRKeyPress", run<set_lcd_contrast>},
    {"OnRedialKeyPress", run<idle_on_redial_key>},
    {"OnMessageKeyPress", run<handle_vm_key>},
    {"OnRedefineKeyPress", run<idle_on_redefine_key>},
    {"OnPhonebookKeyPress", run<handle_phonebook_key>},
    {"OnMuteKeyPress", run<handle_dnd_key>},
    {"OnDisplay", run<display_text>},
    {"OnAppDial", run<app_dial>},
    {"OnSS", run<handle_ss>},
    {"OnNoPend", run<idle_on_no_pend>},
    {"OnDialTone", run<play_dial_tone>},
    {"OnUpdateCallInfo", run<update_call_info>},
    {"OnAgentStarted", run<end_lost_pending_call>},
};

} // namespace

const screen_table idle_state = idle_rows;

void idle_display(oskel_app& phone) {
    // An empty text means that there is neither a notice nor a title, and a fixed text is shown.
    if (const std::string text = idle_display_buf(phone); !text.empty())
        ui_client_display(phone, text);
    else
        show_text(phone, "  MORV PHONE");
    clear_number(phone);
    platform::setsyscfg("RING_SELECT_DISABLE", "0");
}

std::string idle_display_buf(oskel_app& phone) {
    // A status text hides everything else, and a missing login hides the notices. Both return
    // before enter_idle, so they leave the screen's timer alone.
    if (!phone.status_text.empty())
        return text_line(phone.status_text);
    if (phone.login_bits == 0)
        return text_line(translated("CONNECTING..."));

    const auto items = rotation_items(phone);
    // Guards the index both at the end of a round and when the list has shrunk. With two notices
    // the index runs 0, 1, and then 2 is set back to 0. With an empty list it is not used, and the
    // title is shown.
    if (phone.idle_text_index >= items.size())
        phone.idle_text_index = 0;
    const std::string& text = items.empty() ? phone.title : items[phone.idle_text_index];
    ++phone.idle_text_index;
    // Two or more notices take turns: after a time of 2, "OnTimedOut" calls idle_display, which
    // comes back here for the next one. A single text needs no timer.
    enter_idle(phone, items.size() > 1 ? rotation_time : no_timeout);
    return text.empty() ? "" : text_line(text);
}

// Can be called from any stage of a call, even when no line was ever taken, since it resets
// everything without asking what was on.
void call_drop(oskel_app& phone) {
    choose_line(phone, 0);
    phone.waiting_call_shown = false;
    speaker_led(false);
    change_channel(phone, ui_channel::idle);
    msg_led_blinking(msg_led_mode::ringing_off);
    dsp_stop_music();
    stop_tone();
    // A text left over from the call would otherwise hide the notices and the title in
    // idle_display_buf.
    phone.status_text.clear();
    dial_plan_buf_clearup();
    clear_dtmf_buf();
    switch_to_handset();
    headset_ctl(true);
    platform::setsyscfg("CALL_STATE", "IDLE");
    emit_hook_event("HookForceIdle");
    // Comes last, so that the next pass paints the idle screen from the state cleared above.
    enter_idle(phone, next_pass);
}

} // namespace oskel
