// The dialling screen, on which the user enters a number.
#pragma once

#include <string>
#include <string_view>

#include "phone/oskel_app.h"

namespace oskel {

// Enters it with the digits that the buffer holds. With none, a hot line is called instead.
void start_dial(oskel_app& phone);

// In multi-server mode without a chosen line, this makes the first line that is logged in the current one.
std::string dial_title(oskel_app& phone);

// Enters it with the last number, which goes out after the auto-dial time.
void offer_redial_number(oskel_app& phone, std::string_view title);

void play_dial_tone();

} // namespace oskel
