// IPv4 addresses as settings and environment variables give them.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <string_view>

namespace oskel {

// "a.b.c.d" with an optional ":port". One leading blank and whatever follows the address are ignored.
std::optional<sockaddr_in> sock_aton(std::string_view text);

} // namespace oskel
