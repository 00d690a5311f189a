// What a STUN client may need beside the codec: short-term credentials, server names and local addresses.
#pragma once

#include "net/stun.h"

namespace quorin {

struct stun_credentials {
    std::string username;
    std::string password;
};

uint64_t stunGetSystemTimeSecs();

// Both end in the digits of the integrity placeholder, so they prove nothing.
std::string stunCreateUserName(stun_address source);
std::string stunCreatePassword(std::string_view username);
stun_credentials stunGetUserNameAndPassword(stun_address source);

// A host with an optional port from 1024 to 65534. Blocks. One that does not resolve leaves 127.0.0.1.
bool stunParseHostName(std::string_view text, stun_address& address, uint16_t default_port);

// The same with STUN's port. A failure leaves the port 0xFFFF.
bool stunParseServerName(std::string_view text, stun_address& address);

// The IPv4 addresses of the interfaces, but for loopback, in the machine's byte order.
std::vector<uint32_t> stunFindLocalInterfaces(size_t max_count);

} // namespace quorin
