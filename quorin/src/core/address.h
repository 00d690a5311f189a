// IPv4 addresses and their texts.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <string>
#include <string_view>

namespace quorin {

constexpr uint16_t default_sip_port = 5060;

// The host is a dotted address or a name.
struct host_port {
    std::string host;
    uint16_t port = 0;
};

// Splits "host" or "host:port" at the first colon.
host_port split_host_port(std::string_view text, uint16_t default_port);

// Four decimal numbers and nothing else.
std::optional<in_addr> parse_dotted(std::string_view text);

// A dotted address with an optional port.
std::optional<sockaddr_in> parse_sockaddr_in(std::string_view text, uint16_t default_port = default_sip_port);

// The first address that the C library finds for the host. Blocks for as long as the library likes, so it is
// not for the main loop.
std::optional<in_addr> system_lookup(std::string_view host);

sockaddr_in make_sockaddr_in(in_addr address, uint16_t port);

std::string dotted(in_addr address);

inline bool operator==(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

} // namespace quorin
