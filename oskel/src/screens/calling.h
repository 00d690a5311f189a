// The call screen, from the moment that a call is placed or offered until it has ended.
#pragma once

#include <string>
#include <string_view>

#include "phone/oskel_app.h"

namespace oskel {

// The agent reports the call as up: `state` is "number,name,seconds". Starts the call's timer.
void update_call_info(oskel_app& phone, std::string_view state);

// Sets the call's seconds from such a text, and returns its number.
std::string parse_cid_and_time(oskel_app& phone, std::string_view state);

// Stops tones and music, and the lamps that go with them.
void handle_ss(oskel_app& phone);

// For the user's ear only.
void play_dtmf(oskel_app& phone, std::string_view key);

bool is_dtmf_digits(std::string_view text);

} // namespace oskel
