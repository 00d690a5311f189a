// Changes to an established call: the peer's re-INVITEs, the ACKs that complete them, and what comes of ours.
#pragma once

#include "model/phone.h"

namespace quorin {

// For an INVITE in the call's dialog.
void reinvite_process(call& c, transaction& trans);

// For the first ACK of each 200 that we sent: it may bring the answer to our offer, or start the media.
void transport_process_ack(phone& ph, const osip_message_t& ack);

// For any other ACK: it may confirm our refusal of a re-INVITE, after which ours may go.
void transport_process_refusal_ack(phone& ph, const osip_message_t& ack);

// Our refusal of an INVITE of the peer has gone. Our own re-INVITEs wait for its ACK.
void reinvite_refused(transaction& trans);

// For the call's latest re-INVITE. One that got no response has failed with 408.
void reinvite_accepted(call& c, const osip_message_t& response);
void reinvite_failed(call& c, const osip_message_t& reinvite, int status);

} // namespace quorin
