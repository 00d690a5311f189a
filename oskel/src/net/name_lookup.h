// Host names of the page servers elsewhere, looked up within a deadline: a name server that never answers
// cannot hold the telephone past it.
#pragma once

#include <netinet/in.h>

#include <string_view>

#include "platform/clock.h"

namespace oskel {

// A dotted address as it stands, then "/etc/hosts", then the name servers of "/etc/resolv.conf". Fails at
// the deadline, whatever the name servers still owe. The port stays as it is.
bool lookup_host(std::string_view name, sockaddr_in& address, platform::instant deadline);

} // namespace oskel
