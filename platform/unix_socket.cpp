#include "platform/unix_socket.h"

#include <cerrno>

namespace platform {

std::optional<sockaddr_un> unix_address(std::string_view path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    path.copy(address.sun_path, path.size());
    return address;
}

unique_fd unix_connect(std::string_view path, int type) {
    const auto address = unix_address(path);
    unique_fd fd(socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
    if (!address || !fd || TEMP_FAILURE_RETRY(connect(fd.get(), as_sockaddr(*address), sizeof *address)) != 0)
        return {};
    return fd;
}

unique_fd unix_bind(std::string_view path, int type) {
    const auto address = unix_address(path);
    unique_fd fd(socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
    if (!address || !fd)
        return {};
    unlink(address->sun_path);
    if (bind(fd.get(), as_sockaddr(*address), sizeof *address) != 0)
        return {};
    return fd;
}

} // namespace platform
