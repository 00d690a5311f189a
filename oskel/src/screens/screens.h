// The screens: states of the phone's client, each a table of the events that it answers.
#pragma once

#include "phone/oskel_app.h"

namespace oskel {

using screen_table = event_table<oskel_app>;
using screen_row = event_entry<oskel_app>;

extern const screen_table idle_state;
extern const screen_table dialing_state;
extern const screen_table star_cmd_state;
extern const screen_table app_dial_state;
extern const screen_table calling_state;
extern const screen_table end_call_state;
extern const screen_table locked_state;
extern const screen_table unlocking_state;
extern const screen_table inputing_password_state;

// As a time-out: the screen gets its time-out event in the loop's next pass, after the current handler.
constexpr int next_pass = 0;

// These empty the dial buffer.
inline void enter_idle(oskel_app& phone, int timeout) {
    ui_client_load_state(phone, "IDLE", idle_state, timeout);
}

inline void enter_calling(oskel_app& phone, int timeout) {
    ui_client_load_state(phone, "CALLING", calling_state, timeout);
}

inline void enter_call_end(oskel_app& phone, int timeout, std::string_view event = default_timeout_event) {
    _ui_client_load_state(phone, "CALL END", end_call_state, timeout, event, state_data_use::clear);
}

inline void enter_locked(oskel_app& phone, int timeout) {
    ui_client_load_state(phone, "LOCKED STATE", locked_state, timeout);
}

// Before the agent has reported the call as up.
inline void enter_in_calling(oskel_app& phone, int timeout, std::string_view event = default_timeout_event) {
    _ui_client_load_state(phone, "IN CALLING STATE", calling_state, timeout, event, state_data_use::clear);
}

// Keeps the dial buffer, and dials it after the time-out.
inline void enter_dialing(oskel_app& phone, int timeout) {
    _ui_client_load_state(phone, "DIALING", dialing_state, timeout, "DialOut", state_data_use::keep);
}

} // namespace oskel
