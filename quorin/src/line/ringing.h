// The handlers of a line that rings: for a new call, or for a held one that its peer has resumed.
#pragma once

#include "line/steps.h"

namespace quorin {

int on_idle_lne_call_in(line& ln);
int on_dial_lne_call_in(line& ln);

int on_ringing_lue_hook_on(line& ln);
int on_ringing_lue_hook_off(line& ln);
int on_ringing_lue_dnd(line& ln);
int on_ringing_lne_call_end(line& ln);
int on_ringing_noresponse_timeout(line& ln);
int on_ringing_noanswer_forward(line& ln);
inline constexpr auto on_ringing_lne_disconnect = log_event;

// Whatever brought the line back to idle, a call that waited there and was never answered rings now.
void line_ring_waiting_call(line& ln);
int line_waiting_call_timer(line& ln);

int on_idle_lne_retrieve(line& ln);
int on_retrieving_lue_hook_on(line& ln);
int on_retrieving_noresponse_timeout(line& ln);
inline constexpr auto on_retrieving_lue_hook_off = on_ringing_lue_hook_off;
inline constexpr auto on_retrieving_lne_call_end = on_ringing_lne_call_end;
inline constexpr auto on_retrieving_lne_disconnect = log_event;

} // namespace quorin
