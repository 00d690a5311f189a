// Stream connections to the media gateway, and the length in front of each message. Everything here blocks.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/owners.h"

namespace quorin {

constexpr uint16_t default_gateway_port = 6221;

// An address is "unix:PATH", a path with a '/', or "A.B.C.D[:PORT]" with or without "tcp:" in front. Each
// result is empty on failure.

platform::unique_fd mgcli_connect(std::string_view address);

// The connection that only watches whether the gateway is there. Over a Unix socket it has a name of its own.
platform::unique_fd create_mg_socket(std::string_view address);

platform::unique_fd unix_connect(std::string_view path);
platform::unique_fd tcp_connect(const sockaddr_in& address);

// A gateway that has gone is a failure, not a signal.
bool mgcli_send_packet(int fd, std::span<const uint8_t> payload);

// Reads a whole message and keeps as much as there is room for.
std::optional<std::vector<uint8_t>> mgcli_recv_packet(int fd, size_t room);

} // namespace quorin
