// Putting the telephone together.
#pragma once

namespace oskel {

// The phone object, with its links and its first screen. Stops the call agent, so that the one which is
// started in its place greets this process.
bool oskel_init();

// All that lies between the framework's start and the loop. A device that is missing does not fail it.
bool start_telephone();

// Takes up the settings that are otherwise read only at start. Runs in the loop, not in the signal handler.
void sighup_handler();

} // namespace oskel
