// The signalling cipher of the SIP socket. At most one applies to a datagram; of several that are switched
// on, sending and receiving do not prefer the same.
#pragma once

#include <span>

#include "model/phone.h"

namespace quorin {

// Leaves a datagram as it is when the cipher has no frame for it.
void transport_encipher(const phone& ph, std::string& datagram);

// Works in place. What is no VOS2000 or OLM frame passes as it is; what is no frame of the fast cipher gives
// nothing, and is to be dropped.
std::optional<std::string_view> transport_decipher(const phone& ph, std::span<char> received);

} // namespace quorin
