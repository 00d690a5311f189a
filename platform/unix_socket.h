// Unix sockets by path. Paths are used as given.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <optional>
#include <string_view>

#include "platform/owners.h"

namespace platform {

// Nothing, with errno set, for a path that does not fit: cut short, it would name another socket.
std::optional<sockaddr_un> unix_address(std::string_view path);

// `type` is as for socket(). The result is empty, with errno set, on failure.
unique_fd unix_connect(std::string_view path, int type);

// Takes the place of whatever is at the path. Only the owner may then connect or send to the socket, whatever
// the umask. The result is empty, with errno set, on failure.
unique_fd unix_bind(std::string_view path, int type);

// The same for a socket that the caller has made; false, with errno set, on failure.
bool unix_bind_to(int fd, std::string_view path);

// The cast that the socket calls want.
template <typename Address>
const sockaddr* as_sockaddr(const Address& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

template <typename Address>
sockaddr* as_sockaddr(Address& address) requires(!std::is_const_v<Address>) {
    return reinterpret_cast<sockaddr*>(&address);
}

} // namespace platform
