// A request that the agent cannot read as its sender meant it, or that has reached it by another way as well,
// is refused before any handler sees it, so it rings nothing and changes no call: RFC 3261, sections 7.1,
// 18.3, 8.2.2.2, 8.2.2.3 and 8.2.3, in that order.
#pragma once

#include "stack/transaction.h"

namespace quorin {

// The option tags that a Require may name: an INVITE with Replaces takes over the call that it names.
constexpr std::string_view supported_option_tags[] = {"replaces"};

// Answers 505 for another version of SIP, 400 for a Content-Length that cannot be trusted, 482 for a request
// without our tag that has the method, Call-ID, CSeq and From tag of another one still in hand, 420 for a
// Require that names another tag, or 415 for an INVITE whose body holds no SDP, and then gives true.
bool refuse_not_understood(transaction& trans, const osip_message_t& request);

} // namespace quorin
