/*
 * Collects digits in phone.state_data and decides when they are complete. start_dial opens the
 * screen; from then on a matching dial rule, a timer, or a key that takes the number up passes the
 * buffer to dial_out or speed_dial. The flag phone.holding turns the automatic sending off, and
 * phone.chosen_line and phone.pending_bits decide what a line key means. The star code screen at
 * the end borrows the speaker and headset handlers.
 */
#include "screens/dialing.h"

#include "phone/agent_link.h"
#include "phone/dial_plan.h"
#include "phone/handler.h"
#include "phone/headset.h"
#include "phone/hook.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "platform/text.h"
#include "screens/call_end.h"
#include "screens/calling.h"
#include "screens/dial_out.h"
#include "screens/display.h"
#include "screens/idle.h"
#include "screens/incoming.h"
#include "screens/keys.h"
#include "screens/overlays.h"
#include "screens/screens.h"
#include "ui/ui_output.h"

namespace oskel {
namespace {

constexpr size_t max_hotline_length = 63;
constexpr size_t max_title_length = 63;
constexpr int min_input_time = 6;
constexpr int default_input_time = 30;

int input_time() {
    const int time = setting_number("INPUT_TIMEOUT", 0);
    // A missing setting reads as 0 and gives 30, and so does a value that is too short: 5 becomes
    // 30, while 6 stays 6.
    return time >= min_input_time ? time : default_input_time;
}

void show_prompt(oskel_app& phone) {
    show_text(phone, translated(dial_title(phone)), max_title_length);
    prompt_number(phone, phone.state_data);
}

// With a call on hold, the number waits for the user's word: it may be meant for a transfer.
void wait_for_next_digit(oskel_app& phone) {
    // Entering the screen again restarts the time, so the wait counts from the latest key.
    enter_dialing(phone, phone.holding ? no_timeout : auto_dial_time());
}

bool is_speed_dial_key(std::string_view digits) {
    // "5" qualifies, "55" does not. A lone "#" or "*" goes to the dial plan instead, as it may be
    // the start of a code.
    return digits.size() == 1 && digits != "#" && digits != "*";
}

// For a key that takes the number up. A single digit stands for its speed-dial number.
void take_up_number(oskel_app& phone) {
    if (is_speed_dial_key(phone.state_data))
        speed_dial(phone, phone.state_data.front());
    else
        auto_dial_out(phone);
}

void dialing_on_key(oskel_app& phone, std::string_view key) {
    stop_tone_and_music();
    play_dtmf(phone, key);
    append_key(phone, key);
    // A number that fits a dial rule goes out at once, even with a call on hold. Otherwise the
    // timer or a further key decides.
    if (match_dial_rule(phone.state_data) != pattern_match::none)
        dial_out(phone, phone.state_data);
    else
        wait_for_next_digit(phone);
}

void dialing_on_cancel_key(oskel_app& phone) {
    // pop_back on an empty string is undefined. A buffer that becomes empty here does no harm
    // later, as auto_dial_out ignores it.
    if (!phone.state_data.empty())
        phone.state_data.pop_back();
    wait_for_next_digit(phone);
}

void dialing_on_pound_key(oskel_app& phone) {
    const std::string& digits = phone.state_data;
    // The key ends the number unless it is a digit itself or comes first. After "5" it asks for
    // that key's speed-dial number; after "555" it emits "OnInput", which the table below sends to
    // dial_out.
    if (digits.empty() || pound_key_as_digit()) {
        dialing_on_key(phone, "#");
    } else if (digits.size() == 1) {
        speed_dial(phone, digits.front());
    } else {
        show_number(phone, digits);
        ui_client_emit_event(phone, "OnInput", digits);
    }
}

void dialing_on_enter_key(oskel_app& phone) {
    // Only offers the last number, which the user can still edit before the time is up. The redial
    // key sends it at once.
    if (!phone.redial_number.empty())
        offer_redial_number(phone, translated("PHONE NO") + ":");
}

void dialing_on_redial_key(oskel_app& phone) {
    if (!phone.redial_number.empty())
        dial_out(phone, phone.redial_number);
}

void dialing_on_esc_key(oskel_app& phone) {
    if (hook_in_idle())
        vumctrl_write(phone, "hu");
}

void dialing_no_input(oskel_app& phone) {
    vumctrl_write(phone, "hu");
    call_drop(phone);
}

void end_lost_held_call(oskel_app& phone) {
    // Without a held call there is nothing whose end could be lost, so the user may go on
    // dialling.
    if (phone.holding)
        end_lost_call(phone);
}

constexpr auto dialing_hook_off = take_up_number;

// A dial-out takes the line hands-free by itself, and pressing the same key after it would hang up.
void dialing_on_speaker_key(oskel_app& phone) {
    const std::string& digits = phone.state_data;
    // For "5" with a stored number, speed_dial sends it without taking the line, so the speaker
    // key must still be handled below. If speed_dial returns false, dial_out has run and the key
    // is done. For "555" the key is done too, unless the headset is the default device and
    // headset_key is set: then the speaker key still goes through.
    if (!digits.empty() && (hook_in_idle() || current_audio_path() == audio_path::headset)) {
        if (is_speed_dial_key(digits)) {
            if (!speed_dial(phone, digits.front()))
                return;
        } else {
            dial_out(phone, digits);
            if (!default_headset_dev() || !headset_key)
                return;
        }
    }
    handle_speaker_key();
}

void dialing_on_headset_key(oskel_app& phone) {
    // Without a plugged-in headset the digits stay in the buffer, and only the key press is passed
    // on.
    if (!phone.state_data.empty() && headset_plugin) {
        take_up_number(phone);
        if (default_headset_dev())
            return;
    }
    press_handsfree_key(true);
}

void take_pending_call(oskel_app& phone, int line) {
    switch_to_line(phone, line);
    phone.pending_bits = 0;
}

void dialing_line_key(oskel_app& phone, int line) {
    if (!is_logged_in(phone, line))
        return;
    // Read before choose_line, because the branches below compare the new line with the earlier
    // choice.
    const int chosen_before = phone.chosen_line;
    choose_line(phone, line);

    if (!phone.state_data.empty())
        take_up_number(phone);
    else if (chosen_before == line && !(phone.pending_bits & line_bit(line)))
        vumctrl_write(phone, "hu");
    else if (chosen_before == line || (chosen_before == 0 && phone.pending_bits != 0))
        take_pending_call(phone, line);
    else
        show_prompt(phone);
}

void dialing_on_redefine_key(oskel_app& phone, std::string_view key) {
    programmable_key(phone, key, "SPEED_DIAL_NUM", dialing_line_key);
}

constexpr screen_row dialing_rows[] = {
    {"OnIdle", run<call_drop>},
    {"OnInput", run<dial_out>},
    {"OnAppDial", run<app_dial>},
    {"DialOut", run<auto_dial_out>},
    {"OnKeyPress", run<dialing_on_key>},
    {"OnEnterKeyPress", run<dialing_on_enter_key>},
    {"OnPoundKeyPress", run<dialing_on_pound_key>},
    {"OnCancelKeyPress", run<dialing_on_cancel_key>},
    {"OnESCKeyPress", run<dialing_on_esc_key>},
    {"OnSKeyPress", run<dialing_on_speaker_key>},
    {"OnHeadSetKeyPress", run<dialing_on_headset_key>},
    {"OnRedialKeyPress", run<dialing_on_redial_key>},
    {"OnMenuKeyPress", run<oskel_main_menu2>},
    {"OnLRKeyPress", run<set_volume>},
    {"OnTransferKeyPress", run<send_key>},
    {"OnHoldKeyPress", run<send_key>},
    {"OnConfKeyPress", run<send_key>},
    {"OnFlashKeyPress", run<send_key>},
    {"OnMessageKeyPress", run<handle_vm_key>},
    {"OnRedefineKeyPress", run<dialing_on_redefine_key>},
    {"OnPhonebookKeyPress", run<handle_phonebook_key>},
    {"OnUpdateCallInfo", run<update_call_info>},
    {"OnIncomingCall", run<handle_incoming_call>},
    {"OnDialTone", run<play_dial_tone>},
    {"OnBusyTone", run<play_busy_tone>},
    {"NoInput", run<dialing_no_input>},
    {"OnSS", run<handle_ss>},
    {"HookOff", run<dialing_hook_off>},
    {"OnDisplay", run<display_text>},
    {"HookFlash", run<handle_hook_flash>},
    {"OnAgentStarted", run<end_lost_held_call>},
};

// There is no row for digits, so none can be added while the code's result is announced. The
// timeout set by run_star_code leads back to idle.
constexpr screen_row star_cmd_rows[] = {
    {"OnIdle", run<call_drop>},
    {"OnTimedOut", run<call_drop>},
    {"OnSKeyPress", run<dialing_on_speaker_key>},
    {"OnHeadSetKeyPress", run<dialing_on_headset_key>},
};

} // namespace

const screen_table dialing_state = dialing_rows;
const screen_table star_cmd_state = star_cmd_rows;

void start_dial(oskel_app& phone) {
    phone.holding = false;
    phone.waiting_call_shown = false;
    change_channel(phone, ui_channel::call);
    // A digit typed on the idle screen is in the buffer by now, and it rules out the hot line. The
    // hot line's number goes straight to the agent, past the dial plan.
    const bool has_digits = !phone.state_data.empty();
    if (const auto hotline = has_digits ? std::nullopt : get_hotline_num()) {
        vumctrl_write(phone, platform::cut(*hotline, max_hotline_length));
        enter_in_calling(phone, no_timeout);
        return;
    }

    show_prompt(phone);
    // With digits, the time ends in dialling them. With none, it ends in "NoInput", which hangs
    // up.
    if (has_digits)
        enter_dialing(phone, auto_dial_time());
    else
        _ui_client_load_state(phone, "DIALING", dialing_state, input_time(), "NoInput",
                              state_data_use::clear);
}

std::string dial_title(oskel_app& phone) {
    std::string& title = phone.dial_title;
    if (!mul_svr) {
        title = "PHONE NO:";
    } else if (phone.chosen_line != 0) {
        title = platform::format("LINE%d:", phone.chosen_line);
    } else if (is_logged_in(phone, 1) || is_logged_in(phone, 2)) {
        inuse_line = is_logged_in(phone, 1) ? 1 : 2;
        title = platform::format("LINE%d:", inuse_line);
    }
    return title;
}

void offer_redial_number(oskel_app& phone, std::string_view title) {
    show_text(phone, title);
    // The prompt shows the buffer rather than redial_number, so the user sees just the digits that
    // will be sent.
    set_dial_buffer(phone, phone.redial_number);
    prompt_number(phone, phone.state_data);
    enter_dialing(phone, auto_dial_time());
}

void play_dial_tone() { gen_tone(tone::dial); }

} // namespace oskel
