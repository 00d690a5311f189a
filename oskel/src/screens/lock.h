// The keypad lock. The same star code locks and unlocks, and the state is a saved setting.
#pragma once

#include "phone/oskel_app.h"

namespace oskel {

// Ends the dialling of the code, and shows the locked screen.
void lock_keypad(oskel_app& phone);

// The locked screen, or the idle screen when the keypad is not locked.
void display_locked_state(oskel_app& phone);

} // namespace oskel
