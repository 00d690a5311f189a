// A call that ends for a reason outside the line. The line's table need not have a row for it in the present
// state; the line hears of it all the same, and the call is gone afterwards.
#pragma once

#include "model/line.h"

namespace quorin {

// The peer has hung up or cancelled, or has been told that we end the call.
void phone_call_ended(call& c);

// An outgoing call will not be answered.
void phone_call_failed(call& c, int status, line_event event = LNE_REMOTE_BUSY);

// Timer callback: nobody has taken a waiting call.
int call_waiting_timeout(call& c);

} // namespace quorin
