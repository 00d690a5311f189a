#include "net/sockaddr.h"

#include <arpa/inet.h>

#include <cstring>

#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {

sockaddr_in ipv4_address(in_addr_t host, in_port_t port) {
    return {.sin_family = AF_INET, .sin_port = port, .sin_addr = {host}, .sin_zero = {}};
}

socklen_t socklen(const sock_address& address) {
    return address.family() == AF_UNIX ? sizeof address.local : sizeof address.ipv4;
}

int getsockport(const sock_address& address) {
    return address.family() == AF_INET ? ntohs(address.ipv4.sin_port) : -1;
}

int setsockport(sock_address& address, uint16_t port) {
    if (address.family() == AF_INET)
        address.ipv4.sin_port = htons(port);
    return getsockport(address);
}

int sockcmp(const sock_address& a, const sock_address& b) {
    return a.family() == b.family() ? memcmp(&a.local, &b.local, socklen(a)) : -1;
}

bool is_valid_addr(const sock_address& address, socklen_t length) {
    if (length != 0 && length < sizeof address.ipv4) {
        logfail(0);
        return false;
    }
    return address.family() == AF_INET;
}

std::optional<bool> is_multicast_addr(const sock_address& address, socklen_t length) {
    if (!is_valid_addr(address, length))
        return std::nullopt;
    return IN_MULTICAST(ntohl(address.ipv4.sin_addr.s_addr));
}

std::optional<socklen_t> sockcpy(sock_address& destination, const sock_address& source) {
    return sockncpy(destination, sizeof destination, source, 0);
}

std::optional<socklen_t> sockncpy(sock_address& destination, socklen_t room, const sock_address& source,
                                  socklen_t length) {
    if (!is_valid_addr(source, length) || room < socklen(source))
        return std::nullopt;
    destination = source;
    return socklen(source);
}

std::optional<std::string> sock_ntop_host(const sock_address& address) {
    const int port = getsockport(address);
    if (port < 0)
        return std::nullopt;
    const char* host = inet_ntoa(address.ipv4.sin_addr);
    return port == 0 ? host : platform::format("%s:%d", host, port);
}

bool is_lan_addr(const sockaddr_in& address) {
    const uint32_t host = ntohl(address.sin_addr.s_addr);
    return host >> 24 == 127 || host >> 24 == 10 || host >> 16 == (192 << 8 | 168);
}

} // namespace oskel
