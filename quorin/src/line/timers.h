// The timers of a line. Each posts one event to its line.
#pragma once

#include "model/line.h"

namespace quorin {

using line_timer = int (*)(line&);

// These belong to the state that the arming handler leads into. A line has at most one of them, and it stops
// when the line leaves that state, so none can act on a later call.
int line_incoming_call_noresponse_timeout(line& ln);
int line_incoming_call_noanswer_forward(line& ln);
int lne_caller_drop_call_timer(line& ln);
int line_call_end_timeout_timer(line& ln);
int lne_indication_tone_timer(line& ln);
int line_ct_waiting_timeout(line& ln);
int line_ring_back_end_timer(line& ln);

// Replaces the one that the line has.
void line_set_state_timer(line& ln, milliseconds delay, line_timer timer);

// After a change of state.
void line_stop_stale_timer(line& ln);

// These carry a handler's next step.
int line_hook_off_timer(line& ln);
int line_hook_on_timer(line& ln);
int line_hook_flash_timer(line& ln);
int line_transfer_ex_timer(line& ln);
int mode4_lne_retrieve_timer(line& ln);
int mode4_lne_held_timer(line& ln);

// Runs it as soon as the present event has been handled and its next state stored.
void line_follow_up(line& ln, line_timer timer);

// Ends the current call without an event.
int lne_bye(line& ln);

} // namespace quorin
