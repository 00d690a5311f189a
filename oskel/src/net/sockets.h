// Opening, binding and connecting sockets. Failures are logged.
//
// An operation that takes `unique_fd& fd` works on that socket, or opens one when `fd` is empty. When it
// fails, `fd` is as it was. Paths are used as given.
#pragma once

#include <string_view>

#include "net/sockaddr.h"
#include "platform/clock.h"
#include "platform/owners.h"

namespace oskel {

using platform::unique_fd;

bool unix_connect(unique_fd& fd, std::string_view path);

// These take the place of whatever is at the path; only the owner may connect or send to the socket.
bool unix_datagram_listen(unique_fd& fd, std::string_view path);
bool unix_listen(unique_fd& fd, std::string_view path);

// These want a valid address. The connect blocks, until the deadline when there is one.
bool tcp_connect(unique_fd& fd, const sock_address& address,
                 platform::instant deadline = platform::instant::max());
bool tcp_bind(unique_fd& fd, const sock_address& address);
bool tcp_listen(unique_fd& fd, const sock_address& address);
bool udp_connect(unique_fd& fd, const sock_address& address);

// A multicast address joins its group. Port 0 takes a random port from 5000 up.
bool udp_bind(unique_fd& fd, const sock_address& address);

// The socket's pending error, or -1 when it cannot be read.
int getsockerr(int fd);

// The events that the descriptor is ready for; 0 after the time-out; -1 on failure.
int wait_socket(int fd, short events, platform::milliseconds timeout);

template <typename Value>
bool set_socket_option(int fd, int level, int option, const Value& value) {
    return setsockopt(fd, level, option, &value, sizeof value) == 0;
}

std::optional<std::string> get_hostname();

// Looks the name up, or the telephone's own without one, and blocks meanwhile. The port stays as it is.
bool gethostaddr(const std::optional<std::string>& name, sockaddr_in& address);

} // namespace oskel
