// The handlers of a line without a call: idle, collecting a number, and waiting for the hang-up after a call.
#pragma once

#include "line/steps.h"

namespace quorin {

int on_idle_lue_hook_on(line& ln);
int on_idle_error_lue_hook_on(line& ln);
int on_idle_lne_refresh(line& ln);
int on_idle_lue_retrieve(line& ln);

int on_dial_lue_hook_off(line& ln);
int on_dial_lue_input(line& ln);
int on_dial_lue_hold(line& ln); // takes a held or waiting call back
int on_dial_lue_hook_flash(line& ln);
int on_dial_lne_retrieve(line& ln);
inline constexpr auto on_dial_lne_refresh = on_idle_lne_refresh;
inline constexpr auto on_dial_error_lue_hook_off = on_dial_lue_hook_off;

int on_call_end_lue_hook_off(line& ln);
int on_call_end_lue_hook_flash(line& ln);
inline constexpr auto on_call_end_lne_local_timeout = on_call_end_lue_hook_off;
inline constexpr auto on_call_end_lne_disconnect = log_event;
inline constexpr auto on_call_end_lue_retrieve = on_dial_lue_hold;
inline constexpr auto on_call_end_lne_retrieve = on_dial_lne_retrieve;

inline constexpr auto on_remote_busy_lue_hook_off = on_call_end_lue_hook_off;
inline constexpr auto on_remote_busy_lne_local_timeout = on_call_end_lue_hook_off;
inline constexpr auto on_remote_busy_lne_disconnect = log_event;
inline constexpr auto on_remote_busy_lue_hook_flash = emulate_flash;

} // namespace quorin
