// The call-end screen, which brings the telephone back to idle.
#pragma once

#include "phone/oskel_app.h"

namespace oskel {

// Enters it with the busy tone.
void play_busy_tone(oskel_app& phone);

// The agent has started afresh, and so will never report the end of the calls that it had.
void end_lost_call(oskel_app& phone);

} // namespace oskel
