// The handlers with which the user transfers a call, and those of a call that comes back because its transfer
// failed. From the REFER on, a transfer session has the calls.
#pragma once

#include "line/dialling.h"

namespace quorin {

// How long the user has, after entering the target, to hang up for a blind transfer.
constexpr milliseconds blind_transfer_time = 2s;

// The held call that a hang-up would transfer now. Null once that party has gone, and while the current call
// is any other than the one to the target: two strangers are never joined.
call* party_to_transfer(line& ln);

// After a change of state: forgets a transfer that the user has completed or given up.
void line_forget_stale_transfer(line& ln);

// Offers the blind transfer, and calls the target unless the user hangs up in time.
int offer_blind_transfer(line& ln);

int on_connected_lue_transfer(line& ln);
int on_dial_lue_transfer(line& ln);

int on_ct_dial_lue_input(line& ln);
inline constexpr auto on_ct_dial_lue_hook_off = on_dial_lue_hook_off;
int on_ct_dial_lue_transfer(line& ln);

int on_ct_waiting_lue_hook_off(line& ln);
int on_ct_waiting_lne_ct_wt_timeout(line& ln);

// Back from the consultation call to the held party.
int on_dialing_lue_transfer(line& ln);
int on_remote_busy_lue_transfer(line& ln);
inline constexpr auto on_remote_ringing_lue_transfer = on_dialing_lue_transfer;
inline constexpr auto on_remote_in_prog_lue_transfer = on_dialing_lue_transfer;

int on_idle_lne_local_ring(line& ln);
int on_local_ringing_lue_hook_on(line& ln);
int on_local_ringing_lne_call_end(line& ln);

} // namespace quorin
