// What the telephone makes of each line from the call agent: a named event for the current screen, or a
// change that holds whatever the screen.
#pragma once

#include <string_view>

#include "phone/oskel_app.h"

namespace oskel {

// Without the white space at both ends, as `isspace` knows it.
std::string_view chop(std::string_view text);

// A line that means nothing is ignored.
void process_vum_info(oskel_app& phone, std::string_view line);

} // namespace oskel
