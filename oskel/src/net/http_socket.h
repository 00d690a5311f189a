// The HTTP client's connection. Every call blocks, and a failure leaves its reason in errno.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <span>
#include <string_view>

#include "platform/clock.h"
#include "platform/owners.h"

namespace oskel {

// A request to a server with a deadline fails with ETIMEDOUT at that deadline, whatever the step's own
// patience. Without one, only the steps' patience counts.
constexpr platform::instant no_deadline = platform::instant::max();

// Pauses for a second when the server does not take the connection, but not past the deadline.
platform::unique_fd _tcp_connect2(const sockaddr_in& server, platform::instant deadline = no_deadline);

// Succeeds only when all of the data was taken within 2 seconds.
bool _http_net_write(int fd, std::string_view data, platform::instant deadline = no_deadline);

// One read, after waiting for at most 300 seconds or 2 seconds. Silence counts as the end of the data, 0.
std::optional<size_t> _httpc_net_read(int fd, std::span<char> out, platform::instant deadline = no_deadline);
std::optional<size_t> _http_net_read(int fd, std::span<char> out);

} // namespace oskel
