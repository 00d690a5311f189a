// The ways in which a number leaves for the agent.
#pragma once

#include <string>
#include <string_view>

#include "phone/oskel_app.h"

namespace oskel {

// Takes the line hands-free if the user has not, and does as the dial plan says: sends the number, refuses
// it, or runs it as a star code.
void dial_out(oskel_app& phone, std::string_view dialled);

// Dials the buffer, unless it is empty.
void auto_dial_out(oskel_app& phone);

// Sends the key's number as it is. False when the key has none: then the buffer has been dialled instead.
bool speed_dial(oskel_app& phone, char key);

// A number that another program hands over.
void app_dial(oskel_app& phone, std::string_view number);

// The keypad has no dot, so an address is typed with stars.
std::string changed_to_ip_format(std::string_view number);

} // namespace oskel
