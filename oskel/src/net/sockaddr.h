// Socket addresses of the IPv4 and Unix families.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <optional>
#include <string>

namespace oskel {

union sock_address {
    sock_address() : local{} {}
    sock_address(const sockaddr_in& address) : sock_address() { ipv4 = address; }
    sock_address(const sockaddr_un& address) : local(address) {}

    int family() const { return any.sa_family; }

    sockaddr any;
    sockaddr_in ipv4;
    sockaddr_un local;
};

// Host and port are in the network's byte order.
sockaddr_in ipv4_address(in_addr_t host, in_port_t port = 0);

// The size of an address of that family.
socklen_t socklen(const sock_address& address);

// Ports are in the machine's byte order, and -1 for an address that is not IPv4.
int getsockport(const sock_address& address);
int setsockport(sock_address& address, uint16_t port);

// As memcmp; -1 when the families differ.
int sockcmp(const sock_address& a, const sock_address& b);

// Valid means IPv4, with a length that is 0 (not known) or holds the whole address.
bool is_valid_addr(const sock_address& address, socklen_t length = 0);

// Nothing for an address that is not valid.
std::optional<bool> is_multicast_addr(const sock_address& address, socklen_t length = 0);

// Copy a valid address and return its length.
std::optional<socklen_t> sockcpy(sock_address& destination, const sock_address& source);
std::optional<socklen_t> sockncpy(sock_address& destination, socklen_t room, const sock_address& source,
                                  socklen_t length);

// "a.b.c.d", with ":port" unless the port is 0. Nothing for an address that is not IPv4.
std::optional<std::string> sock_ntop_host(const sock_address& address);

// 127.x.x.x, 10.x.x.x and 192.168.x.x.
bool is_lan_addr(const sockaddr_in& address);

} // namespace oskel
