/*
 * Runs the screen of a call in progress, as a table that maps event names to handlers.
 * update_call_info starts the clock from the agent's report: it sets the number and the seconds
 * and enters the screen with next_pass, after which calling_on_timed_out redraws and re-enters on
 * a timer. Keys go to the agent, the DSP or the hook, and the agent's reports come back as further
 * events. The handlers share status_text, call_info and holding in phone, and a handler that
 * re-enters the screen also decides when the next redraw comes.
 */
#include "screens/calling.h"

#include <algorithm>

#include "devices/led.h"
#include "phone/agent_link.h"
#include "phone/handler.h"
#include "phone/headset.h"
#include "phone/hook.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "platform/text.h"
#include "runtime/log.h"
#include "screens/call_end.h"
#include "screens/dialing.h"
#include "screens/display.h"
#include "screens/idle.h"
#include "screens/incoming.h"
#include "screens/keys.h"
#include "screens/overlays.h"
#include "screens/screens.h"
#include "ui/ui_output.h"

namespace oskel {
namespace {

using platform::format;

constexpr size_t max_number_length = 63;
constexpr size_t text_line_width = 15;
constexpr int tick_time = 1;
constexpr int long_text_time = 10;

std::string time_text(uint32_t time) {
    // 3725 seconds give "01:02:05". In multi-server mode the line in use follows, as in "01:02:05
    // LINE2".
    const std::string text = format("%.02u:%.02u:%.02u", time / 3600, time / 60 % 60, time % 60);
    return mul_svr ? text + format("  LINE%d", inuse_line) : text;
}

void calling_on_timed_out(oskel_app& phone) {
    const std::string time = time_text(phone.call_seconds++);
    if (!phone.call_info.empty())
        show_number(phone, phone.call_info);
    if (!phone.status_text.empty())
        show_agent_text(phone, phone.status_text);
    else
        show_text(phone, audio && audio->muted ? time + " " + translated("MUTE") : time);
    // Each pass must set up the next one, or the clock would stop. A status text of 16 characters
    // or more gets a time of 10 instead of 1 before it is written again.
    enter_calling(phone, phone.status_text.size() > text_line_width ? long_text_time : tick_time);
}

void send_dtmf(oskel_app& phone, std::string_view key) {
    // is_dtmf_digits accepts an empty text, so that case needs its own test: front() below must
    // have a character to return.
    if (key.empty() || !is_dtmf_digits(key))
        return;
    const bool in_band = inband_dtmf() && !phone.out_of_band_dtmf;
    // Out of band, the agent gets the digit and the DSP plays it for the user's ear only. In band,
    // the tone itself carries the digit, so the agent is not told.
    if (!in_band) {
        dlog(0, "sent data: %s", std::string(key).c_str());
        vumctrl_write(phone, key.substr(0, 1));
    }
    dsp_play_dtmf(key.front(), in_band);
}

// While the telephone rings, the key rejects the call.
void calling_on_mute_key(oskel_app& phone) {
    if (music_playing()) {
        vumctrl_write(phone, "DND");
        handle_dnd_key(phone);
    } else if (audio) {
        audio->muted = !audio->muted;
        dsp_mute(audio->muted ? mute_mode::microphone : mute_mode::off);
    }
}

// While a call rings, only the key of the line in use has an effect, and it takes the call
// hands-free. Another line's key returns before choose_line, so the choice of line stays as it
// was.
void calling_line_key(oskel_app& phone, int line) {
    if (!is_logged_in(phone, line) || !audio)
        return;
    if (!music_playing())
        switch_to_line(phone, line);
    else if (line == inuse_line)
        press_handsfree_key(default_headset_dev());
    else
        return;
    choose_line(phone, line);
}

void calling_on_redefine_key(oskel_app& phone, std::string_view key) {
    programmable_key(phone, key, "CALLING_FUN_NUM", calling_line_key);
}

void handle_incoming_call_pending(oskel_app& phone, std::string_view call) {
    tell_of_other_call(phone, call, "INCOMING");
    gen_indication_tone(waiting_call_reminder);
}

void calling_on_call_pending(oskel_app& phone, std::string_view call) {
    tell_of_other_call(phone, call, "PENDING");
    gen_indication_tone(held_call_reminder);
}

// The text stays until the agent reports the call's state again.
void calling_on_display(oskel_app& phone, std::string_view text) {
    display_text(phone, text);
    // Without a timeout calling_on_timed_out does not run, so the clock cannot overwrite the text.
    enter_calling(phone, no_timeout);
}

// The user may now dial a second number, for a transfer or a conference.
void calling_on_holding(oskel_app& phone) {
    hold_led_blinking(true);
    // The flag makes handle_ss leave the hold lamp blinking, and stops the dialling screen from
    // sending a number by itself. The dialling table is loaded directly here, as start_dial would
    // clear the flag again.
    phone.holding = true;
    show_text(phone, translated("HOLDING"));
    prompt_number(phone, "");
    ui_client_load_state(phone, "DIALING", dialing_state, no_timeout);
}

void calling_auto_answer() { press_handsfree_key(headset_is_chosen("AUTO_ANSWER_DF_EQM")); }

void play_wait_tone() { replace_tone(tone::call_waiting); }

void play_music() {
    hold_led_blinking(true);
    dsp_play_music("/usr/au/music.au");
}

constexpr screen_row calling_rows[] = {
    {"OnRinging", run<handle_rg>},
    {"OnMenuKeyPress", run<oskel_main_menu2>},
    {"OnIdle", run<call_drop>},
    {"OnTimedOut", run<calling_on_timed_out>},
    {"OnKeyPress", run<send_dtmf>},
    {"OnSKeyPress", run<handle_speaker_key>},
    {"OnMuteKeyPress", run<calling_on_mute_key>},
    {"OnLRKeyPress", run<set_volume>},
    {"OnPoundKeyPress", run<send_dtmf>},
    {"OnEnterKeyPress", run<send_key>},
    {"OnTransferKeyPress", run<send_key>},
    {"OnHoldKeyPress", run<send_key>},
    {"OnConfKeyPress", run<send_key>},
    {"OnFlashKeyPress", run<send_key>},
    {"OnHeadSetKeyPress", run<handle_headset_key>},
    {"OnRedefineKeyPress", run<calling_on_redefine_key>},
    {"OnDialOut", run<start_dial>},
    {"OnUpdateCallInfo", run<update_call_info>},
    {"OnIncomingCall", run<handle_incoming_call>},
    {"OnIncomingCallPending", run<handle_incoming_call_pending>},
    {"OnCallPending", run<calling_on_call_pending>},
    {"OnNoPend", run<handle_ss>},
    {"OnDisplay", run<calling_on_display>},
    {"OnBusyTone", run<play_busy_tone>},
    {"OnWaitTone", run<play_wait_tone>},
    {"OnMusic", run<play_music>},
    {"OnSS", run<handle_ss>},
    {"OnDTMF", run<play_dtmf>},
    {"OnHolding", run<calling_on_holding>},
    {"AutoAnswer", run<calling_auto_answer>},
    {"HookFlash", run<handle_hook_flash>},
    {"OnAgentStarted", run<end_lost_call>},
};

} // namespace

const screen_table calling_state = calling_rows;

void update_call_info(oskel_app& phone, std::string_view state) {
    // A status text takes the place of the clock in calling_on_timed_out, so it has to go before
    // the timer runs again.
    phone.status_text.clear();
    stop_tone();
    phone.holding = false;
    hold_led_blinking(false);
    phone.call_info = parse_cid_and_time(phone, state);
    enter_calling(phone, next_pass);
}

std::string parse_cid_and_time(oskel_app& phone, std::string_view state) {
    // The name may hold commas of its own.
    const std::string_view after_name = platform::after(platform::after(state, ','), ',');
    // For "200,Sales, North,65", after_name is " North,65" and its last comma leaves "65". With no
    // comma in the name, after_name is "65" already: rfind gives npos, npos + 1 wraps to 0, and
    // the whole text is taken.
    const std::string_view time = platform::tail(after_name, after_name.rfind(',') + 1);
    // A negative time counts as 0, since the cast would turn it into a huge one.
    phone.call_seconds = static_cast<uint32_t>(std::max(platform::to_int(time, 0), 0));
    return platform::cut(platform::before(state, ','), max_number_length);
}

void handle_ss(oskel_app& phone) {
    // A held call keeps its blinking lamp, though its sounds stop.
    if (!phone.holding)
        hold_led_blinking(false);
    stop_tone_and_music();
    msg_led_blinking(msg_led_mode::ringing_off);
}

void play_dtmf(oskel_app&, std::string_view key) {
    if (!key.empty())
        dsp_play_dtmf(key.front(), false);
}

bool is_dtmf_digits(std::string_view text) {
    return text.find_first_not_of("1234567890*#") == std::string_view::npos;
}

} // namespace oskel
