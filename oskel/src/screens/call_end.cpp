/*
 * Handles the screen shown once a call is over. play_busy_tone and end_lost_call lead into it, and
 * the table then maps each event to its handler. The entry is in two steps: the busy tone starts
 * first, and the EndCall event named there runs end_call_enter, which clears the dialled digits
 * and sets how long the screen stays.
 */
#include "screens/call_end.h"

#include "devices/led.h"
#include "phone/agent_link.h"
#include "phone/dial_plan.h"
#include "phone/handler.h"
#include "phone/hook.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "platform/text.h"
#include "screens/calling.h"
#include "screens/dial_out.h"
#include "screens/dialing.h"
#include "screens/display.h"
#include "screens/idle.h"
#include "screens/incoming.h"
#include "screens/keys.h"
#include "screens/screens.h"

namespace oskel {
namespace {

// A headset has nothing to put down.
constexpr int headset_end_time = 3;
constexpr int end_time = 15;

void end_call_enter(oskel_app& phone) {
    phone.holding = false;
    dial_plan_buf_clearup();
    clear_dtmf_buf();
    enter_call_end(phone, headset_in_use() ? headset_end_time : end_time);
}

// Writes "hu" before the drop, unlike OnIdle and HookOn, whose rows go straight to call_drop.
void end_call_on_timed_out(oskel_app& phone) {
    phone.holding = false;
    vumctrl_write(phone, "hu");
    call_drop(phone);
}

// The old call is dropped first, so that the drop does not come after the new call has been taken
// up.
void end_call_on_incoming_call(oskel_app& phone, std::string_view caller) {
    phone.holding = false;
    call_drop(phone);
    handle_incoming_call(phone, caller);
}

void end_call_on_hold_key(oskel_app& phone) {
    if (!is_h323())
        vumctrl_write(phone, mul_svr ? platform::format(":retrieve%d", inuse_line) : ":retrieve");
}

void end_call_on_redefine_key(oskel_app& phone, std::string_view key) {
    // The key's text is read as a line number: "3" writes ":retrieve3", provided that 3 is a line
    // and its key has not been redefined.
    const int line = platform::to_int(key);
    if (mul_svr && !is_h323() && is_line(line) && !key_is_redefined(line))
        vumctrl_write(phone, platform::format(":retrieve%d", line));
}

constexpr screen_row end_call_rows[] = {
    {"OnBusyTone", run<play_busy_tone>},
    {"EndCall", run<end_call_enter>},
    {"OnDialOut", run<start_dial>},
    {"OnSKeyPress", run<handle_speaker_key>},
    {"OnHeadSetKeyPress", run<handle_headset_key>},
    {"OnIncomingCall", run<end_call_on_incoming_call>},
    {"OnIncomingCallPending", run<handle_pending_incoming_call>},
    {"OnMenuKeyPress", run<oskel_main_menu2>},
    {"OnTimedOut", run<end_call_on_timed_out>},
    {"OnIdle", run<call_drop>},
    {"HookOn", run<call_drop>}, // an agent that has lost the call does not answer the hang-up
    {"OnDisplay", run<display_text>},
    {"OnAppDial", run<app_dial>},
    {"OnHoldKeyPress", run<end_call_on_hold_key>},
    {"OnTransferKeyPress", run<end_call_on_hold_key>},
    {"OnRedefineKeyPress", run<end_call_on_redefine_key>},
    {"OnUpdateCallInfo", run<update_call_info>},
};

} // namespace

const screen_table end_call_state = end_call_rows;

void play_busy_tone(oskel_app& phone) {
    phone.holding = false;
    replace_tone(tone::busy);
    hold_led_blinking(false);
    enter_call_end(phone, next_pass, "EndCall");
}

// Clears the incoming call's state and stops its sounds whatever the hook's position. With the
// hook idle the call is dropped at once, without tone or screen, so the hold LED must be stopped
// here; on the other branch play_busy_tone does that.
void end_lost_call(oskel_app& phone) {
    phone.pending_bits = 0;
    phone.incoming_line = 0;
    stop_indication();
    dsp_stop_music();
    if (hook_in_idle()) {
        hold_led_blinking(false);
        call_drop(phone);
    } else {
        display_text(phone, "CALL END");
        play_busy_tone(phone);
    }
}

} // namespace oskel
