// An INVITE that comes in: it is refused, redirected, rings, waits, or replaces a call.
#pragma once

#include "model/line.h"

namespace quorin {

void ist_invite_received(transaction& trans, osip_message_t& invite);

// Answers 302, towards the number that the account forwards to.
void forward_process(transaction& trans, alias& account);

// A waiting call that nobody has answered rings on its line, which has become idle, as a new call would: its
// time to be answered starts again.
void phone_ring_waiting_call(call& c);

} // namespace quorin
