// The main loop: ready descriptors and due timers, in turn.
#pragma once

namespace oskel {

// Takes turns until app_quit, and returns the low 8 bits of its code.
int app_run();

// Ends the loop after the current turn.
void app_quit(int code);

// One pass without waiting. Returns the milliseconds to the next timer, or -1 when none is armed.
int _app_schedule(); // NOLINT(bugprone-reserved-identifier)

} // namespace oskel
