// The handlers of an outgoing call, from its INVITE until it is answered or has failed.
#pragma once

#include "line/steps.h"

namespace quorin {

int on_dialing_lne_remote_ringing(line& ln);
int on_remote_in_prog_lne_remote_ringing(line& ln);
int on_dialing_lne_remote_in_prog(line& ln);
inline constexpr auto on_remote_ringing_lne_remote_in_prog = on_dialing_lne_remote_in_prog;

int on_dialing_lne_remote_answer(line& ln);
int on_remote_ringing_lne_remote_answer(line& ln);
int on_remote_in_prog_lne_remote_answer(line& ln);

// An answer whose SDP holds this side.
int on_dialing_lne_held(line& ln);
inline constexpr auto on_remote_ringing_lue_held = on_dialing_lne_held;

int on_dialing_lue_hook_off(line& ln);
int on_remote_ringing_lue_hook_off(line& ln);
inline constexpr auto on_remote_in_prog_lue_hook_off = on_remote_ringing_lue_hook_off;

inline constexpr auto on_dialing_lue_hook_flash = emulate_flash;
inline constexpr auto on_remote_ringing_lue_hook_flash = emulate_flash;
inline constexpr auto on_remote_in_prog_lue_hook_flash = emulate_flash;

int on_dialing_lne_timeout(line& ln);
int on_remote_in_prog_lne_timeout(line& ln);
inline constexpr auto on_remote_ringing_lne_timeout = on_dialing_lne_timeout;

int on_dialing_lne_remote_busy(line& ln);
int on_remote_ringing_lne_remote_busy(line& ln);
int on_remote_in_prog_lne_remote_busy(line& ln);

inline constexpr auto on_dialing_lne_disconnect = log_event;
inline constexpr auto on_remote_ringing_lne_disconnect = log_event;

// Why the last call was refused, for the display.
const char* busy_display(const line& ln);

} // namespace quorin
