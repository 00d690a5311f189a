// Outgoing calls: from a number to the INVITE on the wire.
#pragma once

#include "model/line.h"

namespace quorin {

enum invite_result { INVITE_SENT = 0, INVITE_FAILED = -1, INVITE_NO_ACCOUNT = -2 };

// The new call is the line's current one. A leading "_" makes it anonymous, and in the multi-server modes "#"
// and a line number choose the account; both are taken off the number.
invite_result phone_invite(line& ln, std::string& number);

// The peer of this call has sent a REFER: calls the target, under a new transfer session.
bool phone_transfer_invite(call& first, std::string_view refer_to);

// Starts an unanswered call afresh, towards the Contact of a 302.
bool phone_redirect(call& c, const osip_message_t& response);

// Sends the INVITE or re-INVITE of this transaction again, with an answer to the response's challenge.
bool phone_authenticate(call& c, const transaction& challenged, const osip_message_t& response);

// What the user has typed, as an address. A number without a host is one at the account's proxy.
sip_address parse_dialled(std::string_view number, const alias& account);

// In the multi-server modes, takes "#" and the line number off. Gives its index; 0 when there is none.
int take_line_prefix(std::string& number);

} // namespace quorin
