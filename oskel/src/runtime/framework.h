// What a program on this runtime does first.
#pragma once

#include <string_view>

#include "runtime/options.h"

namespace oskel {

// Reads the options when there is a table (a bad command line ends the process), seeds the C library's random
// numbers, opens the debug sink, and installs the signal handlers and the exit hook.
void app_init(int argc, const char* const* argv, option_table options, std::string_view program_name);

// Sends a datagram to the address in DEBUG_SERVER, when there is one.
void send_debug_message(std::string_view data);

} // namespace oskel
