// The idle screen, the telephone's home.
#pragma once

#include <string>

#include "phone/oskel_app.h"

namespace oskel {

void idle_display(oskel_app& phone);

// The next text for the text line; empty when there is nothing to tell. With a line logged in and no status
// text, this also enters the idle screen afresh and moves its rotation on.
std::string idle_display_buf(oskel_app& phone);

// Ends everything that a call has started, and returns to the idle screen.
void call_drop(oskel_app& phone);

} // namespace oskel
