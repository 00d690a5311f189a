// An INVITE's transaction ends with its 2xx, so it falls to the transport to repeat that response, to end the
// call when nobody acknowledges it, to drop a repeat of the INVITE, and to acknowledge a repeat of the 2xx.
#pragma once

#include "model/phone.h"

namespace quorin {

// Of either list. Strangers can make entries, so beyond this many the oldest one goes.
constexpr size_t max_kept_messages = 64;

// How long a 2xx is repeated, and an answered INVITE or an ACK kept.
constexpr seconds kept_for{10};

// For every response to an INVITE that has been sent as `bytes`: a 2xx or a 180 is repeated from now on, and
// a final response ends the repeats of the 180 of the same transaction.
void resend_follow_response(phone& ph, transaction& invite, const osip_message_t& response,
                            std::string_view bytes, const host_port& destination);

// The 180 to that INVITE is repeated as long as for a call that has just begun to ring.
void resend_ringing_anew(phone& ph, const osip_message_t& invite);

// The call's 200 has had its repeats without an ACK: the call ends with a BYE. False when no 200 of the call
// awaits its ACK.
bool resend_end_unacknowledged(call& c);

// For an INVITE that has been answered with 200.
void rerecv_keep_invite(phone& ph, osip_message_t& invite);

// Whether an INVITE answered with 200 is kept of which the request is another copy, one that came another
// way. The answered INVITE stands for its transaction, which the stack ends with the 200.
bool rerecv_holds_copy_of(const phone& ph, const osip_message_t& request);

// Sends the ACK of a 2xx, and again for each repeat of that 2xx. False when it has no destination.
bool rerecv_send_ack(phone& ph, osip_message_t& ack);

// Each gives true when it has consumed the received message.
bool transport_resend_filter(phone& ph, osip_message_t& message);
bool transport_rerecv_filter(phone& ph, osip_message_t& message);

} // namespace quorin
