// The page walk: loads one document and works through its top-level elements.
#pragma once

#include "browser/page_loader.h"

namespace oskel {

// A document that shows no page leaves the previous one on the screen, and forwards to the last "action"
// among its elements. The error screen is the caller's to show.
page_result browser_exec_buf(browser& b, const page_descriptor& descriptor, history_mode mode);

// Runs after every walk: the place to look at the history in a debugger. It prints nothing.
void print_bstack(const browser& b);

} // namespace oskel
