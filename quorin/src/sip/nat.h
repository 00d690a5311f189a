// Staying reachable behind a NAT: the contact address from STUN, and keepalives for the NAT's binding and for
// the relay tunnel.
#pragma once

#include "model/phone.h"

namespace quorin {

// Starts the groups' gateway connections, registrations and subscriptions: at once, or with a STUN server
// when its first answer has told us our address. Arms the keepalives.
void phone_set_timer(phone& ph);

// Notes traffic on the SIP socket, which puts the next NAT keepalive off.
void phone_keepalive(phone& ph);

// True when the datagram was the answer to the last Binding Request, and has been dealt with.
bool transport_stun_filter(phone& ph, std::string_view datagram);

} // namespace quorin
