// Finding, at start-up, a relay server that gives us a tunnel.
#pragma once

#include "net/relay.h"

namespace quorin {

// Tries the hosts of a list such as "a:5000,b" in turn, each as the server of `options`, and ends the process
// when none works. Nothing when there is no socket to be had.
std::optional<relay> select_relay_server(std::string_view list, uint16_t default_port, relay_options options);

} // namespace quorin
