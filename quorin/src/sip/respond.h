// Answering a request on its server transaction.
#pragma once

#include "sip/sipmsg.h"

namespace quorin {

// Its To has the request's tag, or else a new one.
sip_message tagged_response(transaction& trans, int status);

// To one of the call's INVITEs: with the dialog's tag and the call's Contact.
sip_message call_response(call& c, transaction& trans, int status);

// False when the SDP cannot be written; the message then has no body.
bool set_sdp_body(osip_message_t& message, const sdp_message& sdp);

// Does nothing with a response that could not be built.
void respond(transaction& trans, sip_message response);

inline void respond_tagged(transaction& trans, int status) { respond(trans, tagged_response(trans, status)); }

// With the request's To as it stands.
void respond_plain(transaction& trans, int status);

} // namespace quorin
