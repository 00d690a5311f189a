// The process's interval timer, whose hook runs as the SIGALRM handler, outside the loop.
#pragma once

#include "platform/clock.h"
#include "runtime/callback.h"

namespace oskel {

void register_itimer(callback<> hook);
bool start_itimer(platform::milliseconds first, platform::milliseconds period);
bool stop_itimer();

} // namespace oskel
