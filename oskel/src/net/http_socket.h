// The HTTP client's connection. Every call blocks, and a failure leaves its reason in errno.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <span>
#include <string_view>

#include "platform/owners.h"

namespace oskel {

// Pauses for a second when the server does not take the connection.
platform::unique_fd _tcp_connect2(const sockaddr_in& server);

// Succeeds only when all of the data was taken within 2 seconds.
bool _http_net_write(int fd, std::string_view data);

// One read, after waiting for at most 300 seconds or 2 seconds. Silence counts as the end of the data, 0.
std::optional<size_t> _httpc_net_read(int fd, std::span<char> out);
std::optional<size_t> _http_net_read(int fd, std::span<char> out);

} // namespace oskel
