// Incoming calls: the caller on the screen, the ringer, and the timer of the automatic answer.
#pragma once

#include <string>
#include <string_view>

#include "phone/oskel_app.h"

namespace oskel {

// `caller` is "number,name)".
void handle_incoming_call(oskel_app& phone, std::string_view caller);

// A call that has been waiting on another line rings. `call` is its number with the line prefix.
void handle_pending_incoming_call(oskel_app& phone, std::string_view call);

// Puts such a call and its state into the status text, and has the hold lamp blink.
void tell_of_other_call(oskel_app& phone, std::string_view call, const char* state);

// `report` is the agent's whole line: "rg1" to "rg4", "rgoff", or "rgcal" and a line whose melody to try.
void handle_rg(oskel_app& phone, std::string_view report);

// The file of the line's melody. A line below 1 stands for the current one.
std::string get_default_ring(int line);

} // namespace oskel
