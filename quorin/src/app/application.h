// The agent's start-up and its main loop.
#pragma once

#include "app/command_line.h"
#include "model/app.h"

namespace quorin {

// Waits for as long as it takes to find a route to the server.
bool app_init(app& application, const cmd_config& config);

// Milliseconds until a timer or a look-up is due, or -1 when none will be.
int app_get_timeout(const app& application);

// One turn of the loop. It waits for a socket until something is due, but no longer than `max_wait_ms`
// (-1: no limit).
void app_turn(app& application, int max_wait_ms);

[[noreturn]] void app_run(app& application);

} // namespace quorin
