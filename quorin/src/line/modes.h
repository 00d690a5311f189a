// The handlers that only the tables of --mode 1 to 5 have.
#pragma once

#include "line/outgoing.h"

namespace quorin {

// Mode 1: a transfer is blind and at once.
int on_mode1_ct_dial_lue_input(line& ln);

// Mode 2: the server transfers and joins.
int on_mode2_dial_lue_input(line& ln);
int on_mode2_dialing_lue_hook_off(line& ln);
int on_mode2_connected_lue_transfer(line& ln);
int on_mode2_connected_lue_conf(line& ln);
inline constexpr auto on_mode2_conf_waiting_lne_success = log_event;
inline constexpr auto on_mode2_conf_waiting_lne_fail = log_event;

// Mode 3: with a call on hold, the transfer key joins the two at once.
int on_mode3_connected_lue_transfer(line& ln);
int on_mode3_connected_lue_transfer_ex(line& ln);

// Mode 4: the server handles the flash.
int on_mode4_connected_lue_hook_flash(line& ln);
int on_mode4_refer_lue_input(line& ln);
int mode4_on_connected_lne_retrieve(line& ln);
int mode4_on_connected_lne_held(line& ln);
int mode4_on_idle_in_held_lne_call_in(line& ln);

// Mode 5: two calls at most, and an unattended transfer.
int mode5_on_connected_lue_hold(line& ln);
int mode5_on_connected_lue_hook_flash(line& ln);
int mode5_on_dial_lue_input(line& ln);
int mode5_on_ct_dial_lue_input(line& ln);
int mode5_on_ct_waiting_lue_hook_off(line& ln);
int mode5_on_holding_lne_retrieve(line& ln);
int mode5_on_holding_lne_refresh(line& ln);
inline constexpr auto mode5_on_dialing_lue_blind_transfer = mode5_on_ct_waiting_lue_hook_off;
inline constexpr auto mode5_on_remote_ringing_lue_blind_transfer = mode5_on_ct_waiting_lue_hook_off;
inline constexpr auto mode5_on_remote_in_prog_lue_blind_transfer = mode5_on_ct_waiting_lue_hook_off;
inline constexpr auto mode5_on_holding_lne_remote_busy = on_dialing_lne_remote_busy;
inline constexpr auto mode5_on_connected_lne_remote_busy = on_dialing_lne_remote_busy;

// The peer will not be held, so the call goes on.
int lne_invite_fail(line& ln);
inline constexpr auto mode5_on_dial_lne_invite_fail = lne_invite_fail;
inline constexpr auto mode5_on_holding_lne_invite_fail = lne_invite_fail;

} // namespace quorin
