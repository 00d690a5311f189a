// The handlers of an established call, and of the user interface's decisions on a second call that waits.
#pragma once

#include "line/steps.h"

namespace quorin {

int on_connected_lue_input(line& ln);
int on_connected_lue_hook_off(line& ln);
int on_connected_lue_t38(line& ln);
int on_connected_lne_call_end(line& ln);
int on_connected_retrieve_fail(line& ln);
int on_connected_lne_refresh(line& ln);
int on_connected_lne_gen_indication_tone(line& ln);
inline constexpr auto on_connected_lne_disconnect = log_event;

// Each name says what becomes of the current call, and then of the waiting one.
int on_connected_dispatching_keep_hold(line& ln);
int on_connected_dispatching_keep_reject(line& ln);
inline constexpr auto on_connected_dispatching_keep_wait = on_connected_lne_refresh;
int on_connected_dispatching_drop_answer(line& ln);
int on_connected_dispatching_hold_answer(line& ln);

} // namespace quorin
