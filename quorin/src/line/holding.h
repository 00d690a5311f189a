// The handlers of a call on hold. One that this side holds is among the line's pending calls; one that the
// peer holds stays current.
#pragma once

#include "line/connected.h"
#include "line/dialling.h"

namespace quorin {

int on_connected_lue_hold(line& ln);
int on_connected_lue_hook_flash(line& ln);

int on_holding_lue_hold(line& ln);
int on_holding_lue_hook_flash(line& ln);
int on_holding_lue_input(line& ln);
int on_holding_lne_refresh(line& ln);
int on_holding_lne_retrieve(line& ln);
inline constexpr auto on_holding_lue_hook_off = on_dial_lue_hook_off;
inline constexpr auto on_holding_lne_call_end = on_connected_lne_call_end;
inline constexpr auto on_holding_lne_connect = log_event;
inline constexpr auto on_holding_lne_disconnect = log_event;

int on_connected_lne_held(line& ln);
inline constexpr auto on_holding_lne_held = on_connected_lne_held;

int on_held_lue_hook_off(line& ln);
int on_held_lne_retrieve(line& ln);
int on_held_lne_call_end(line& ln);
inline constexpr auto on_held_lue_hook_flash = emulate_flash;

// Steps that mode 5 shares.

// Makes current the held call whose end LNE_REFRESH reports. False when it reports something else.
bool take_ended_call(line& ln);

// The peer has resumed the call that this side held.
int show_peer_resumed(line& ln);

} // namespace quorin
