// An INVITE that comes in: it is refused, redirected, rings, waits, or replaces a call.
#pragma once

#include "model/line.h"

namespace quorin {

void ist_invite_received(transaction& trans, osip_message_t& invite);

// Answers 302, towards the number that the account forwards to.
void forward_process(transaction& trans, alias& account);

} // namespace quorin
