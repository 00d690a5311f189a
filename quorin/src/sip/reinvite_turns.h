// When our re-INVITEs go. One waits while another INVITE of its dialog is in progress, in either direction,
// and one that the peer refuses with 491 goes once more after a while (RFC 3261 §14.1).
#pragma once

#include "model/call.h"

namespace quorin {

// Ours has no final response, our final response to the peer's has no ACK, or the wait after a 491 runs.
bool reinvite_must_wait(const call& c);

// The channel is switched already; the peer is told when the dialog is free. A later wish replaces this one.
void reinvite_hold_back(call& c, reinvite_kind kind);

// Our final response to an INVITE of the peer has gone. The dialog is busy until its ACK, or until a 200's
// repeats end, which ends the call.
void reinvite_wait_for_ack(call& c);
void reinvite_ack_received(call& c);

// For a 491 to our latest re-INVITE. True when it is to go once more; a repeat is not repeated.
bool reinvite_repeat_later(call& c);

// The final response to our latest re-INVITE has been handled.
void reinvite_turn_over(call& c);

// The wait after a 491, from a random number: 2.1 to 4 s on the side that made the dialog's Call-ID, 0 to 2 s
// on the other, in steps of 10 ms.
milliseconds reinvite_repeat_wait(bool owns_call_id, uint32_t random);

} // namespace quorin
