#include "platform/unix_socket.h"

#include <sys/stat.h>

#include <cerrno>

namespace platform {
namespace {

constexpr mode_t owner_only = S_IRUSR | S_IWUSR;

} // namespace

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

// Connecting or sending to a Unix socket takes the right to write its file. bind() makes the file with the
// socket's own mode less the umask, so the mode is set on the socket first: set on the file afterwards, it
// would leave a moment in which anyone could send to it.
bool unix_bind_to(int fd, std::string_view path) {
    const auto address = unix_address(path);
    if (!address || fchmod(fd, owner_only) != 0)
        return false;
    unlink(address->sun_path);
    return bind(fd, as_sockaddr(*address), sizeof *address) == 0;
}

unique_fd unix_bind(std::string_view path, int type) {
    unique_fd fd(socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
    if (!fd || !unix_bind_to(fd.get(), path))
        return {};
    return fd;
}

} // namespace platform
