// The network interfaces, and which of them serves an address. Failures are logged.
#pragma once

#include <string_view>
#include <vector>

#include "net/sockaddr.h"

namespace oskel {

struct ifi_info {
    std::string name;
    unsigned flags = 0; // IFF_UP and its kin
    sockaddr_in address{};
    std::optional<sockaddr_in> broadcast_address;
    std::optional<sockaddr_in> destination_address;
    std::optional<sockaddr_in> netmask;
};

// What get_ifi_info shall include.
constexpr unsigned ifi_aliases = 1;
constexpr unsigned ifi_loopback = 2;
constexpr unsigned ifi_broadcast = 4;
constexpr unsigned ifi_destination = 8;
constexpr unsigned ifi_netmask = 16;

// The interfaces that are up and on which the socket receives.
std::vector<ifi_info> get_ifi_info(int fd, unsigned options);

// On standard output.
void print_ifi_info(const ifi_info& interface);

// Whether a socket bound to the first address receives on the second.
bool ifaddr_match(const sock_address& bound, const sock_address& interface_address);

// How well the interface suits the destination: from 0 up to 5, for its own subnet. -1 for another family.
int ifi_dest_match(const ifi_info& interface, const sock_address& destination);

// The name of the interface that routes to the address: by the longest mask, then the smallest metric.
std::optional<std::string> findsaddr(const sockaddr_in& destination);

// That interface, with its netmask.
std::optional<ifi_info> ifi_select(int fd, const sockaddr_in& destination);

std::optional<sockaddr_in> getifaddr(std::string_view name);

// The local address that the socket uses: the one that it is bound to, else that of the interface in
// USE_INTERFACE, else that of the route to the destination (the default route when that is not valid).
std::optional<sockaddr_in> getsockifaddr(int fd, const sock_address& destination);

// Sends the datagram to the broadcast address of each interface that has one. False when there is none, and
// at the first send that fails.
bool broadcast(int fd, std::string_view data, int flags, uint16_t port);

} // namespace oskel
