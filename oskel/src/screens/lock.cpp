#include "screens/lock.h"

#include "phone/agent_link.h"
#include "phone/dial_plan.h"
#include "phone/handler.h"
#include "phone/settings.h"
#include "phone/star_codes.h"
#include "platform/syscfg.h"
#include "runtime/log.h"
#include "screens/calling.h"
#include "screens/display.h"
#include "screens/idle.h"
#include "screens/screens.h"
#include "ui/ui_output.h"

namespace oskel {
namespace {

constexpr int password_time = 15;
constexpr int password_error_time = 1;

void save_lock(bool on) {
    if (!platform::setsyscfg("LOCK", on ? "1" : "0") || !platform::syscfg_save())
        logsyserr(0);
}

// Entered first, so that drawing it may start the rotation.
void show_idle(oskel_app& phone) {
    enter_idle(phone, no_timeout);
    idle_display(phone);
}

void unlock(oskel_app& phone) {
    save_lock(false);
    show_idle(phone);
}

void locked_on_key(oskel_app& phone, std::string_view key) {
    if (!key.starts_with('*'))
        return display_locked_state(phone);
    append_key(phone, key);
    show_text(phone, "LOCKED");
    prompt_number(phone, phone.state_data);
    _ui_client_load_state(phone, "UNLOCKING STATE", unlocking_state, no_timeout, default_timeout_event,
                          state_data_use::keep);
}

void locked_on_incoming_call(oskel_app& phone) { vumctrl_write(phone, "DND"); }

void password_on_key(oskel_app& phone) {
    ui_client_load_state(phone, "INPUTING PASSWORD", inputing_password_state, password_time);
}

void prompt_lock_password(oskel_app& phone) {
    clear_number(phone);
    ui_client_input_password(phone, text_line("PASSWD:"), "ALPHABET", 0);
    password_on_key(phone);
}

// Only the star rule counts here: a configured rule that completed the code earlier, or took it as a number,
// would lock the owner out.
void unlocking_on_key(oskel_app& phone, std::string_view key) {
    append_key(phone, key);
    std::string code = phone.state_data;
    if (match_dial_rule(code, star_rule) == pattern_match::none)
        return;

    const bool star_code = dial_plan_matching(code, star_rule, {}) == dial_verdict::star_code;
    dial_plan_buf_clearup();
    if (!star_code || handle_star_cmd(code) != star_result::toggle_lock)
        display_locked_state(phone);
    else if (lock_passwd())
        prompt_lock_password(phone);
    else
        unlock(phone);
}

void password_on_input(oskel_app& phone, std::string_view entered) {
    if (setting_is("LOCK_PASSWD", entered))
        return unlock(phone);
    show_text(phone, "PASSWORD ERROR!");
    enter_locked(phone, password_error_time);
}

constexpr auto password_on_timed_out = display_locked_state;

constexpr screen_row locked_rows[] = {
    {"ScreenFresh", run<display_locked_state>},
    {"OnKeyPress", run<locked_on_key>},
    {"OnSS", run<handle_ss>},
    {"OnIncomingCall", run<locked_on_incoming_call>},
    {"OnTimedOut", run<display_locked_state>},
};

// Calls are rejected here too: lifting the handset would answer one on a keypad that is still locked.
constexpr screen_row unlocking_rows[] = {
    {"OnKeyPress", run<unlocking_on_key>},
    {"OnIncomingCall", run<locked_on_incoming_call>},
};

constexpr screen_row inputing_password_rows[] = {
    {"OnKeyPress", run<password_on_key>},
    {"OnInput", run<password_on_input>},
    {"OnTimedOut", run<password_on_timed_out>},
    {"OnIncomingCall", run<locked_on_incoming_call>},
};

} // namespace

const screen_table locked_state = locked_rows;
const screen_table unlocking_state = unlocking_rows;
const screen_table inputing_password_state = inputing_password_rows;

void lock_keypad(oskel_app& phone) {
    call_drop(phone);
    save_lock(true);
    vumctrl_write(phone, "hu");
    enter_locked(phone, no_timeout);
    refresh_screen(phone);
}

void display_locked_state(oskel_app& phone) {
    if (!locked())
        return show_idle(phone);
    show_text(phone, "    LOCKED");
    clear_number(phone);
    enter_locked(phone, no_timeout);
}

} // namespace oskel
