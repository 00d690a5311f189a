#include "net/http_socket.h"

#include <poll.h>

#include <cstdio>
#include <cstring>

#include "net/http_log.h"
#include "net/sockets.h"
#include "platform/paths.h"

namespace oskel {
namespace {

using platform::seconds;

constexpr seconds pause_after_failed_connect{1};
constexpr seconds write_patience{2};
constexpr seconds short_read_patience{2};
constexpr seconds read_patience{300};

std::optional<size_t> read_within(int fd, std::span<char> out, seconds patience) {
    const int ready = wait_socket(fd, POLLIN, patience);
    if (ready == 0)
        return 0;
    if (ready < 0) {
        fprintf(stderr, "%s:%s:%d %s \n", __FILE__, __func__, __LINE__, strerror(errno));
        return std::nullopt;
    }
    const ssize_t count = TEMP_FAILURE_RETRY(read(fd, out.data(), out.size()));
    if (count < 0)
        return std::nullopt;
    return static_cast<size_t>(count);
}

} // namespace

unique_fd _tcp_connect2(const sockaddr_in& server) {
    unique_fd fd;
    if (!tcp_connect(fd, platform::web_server_address(server))) {
        const int error = errno;
        platform::sleep_for(pause_after_failed_connect);
        recv_error(error);
    }
    return fd;
}

bool _http_net_write(int fd, std::string_view data) {
    const int ready = wait_socket(fd, POLLOUT, write_patience);
    if (ready <= 0)
        return recv_error(ready == 0 ? ETIMEDOUT : errno);
    const ssize_t count = send(fd, data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (count < 0)
        return recv_error();
    return static_cast<size_t>(count) == data.size() || recv_error(EAGAIN);
}

std::optional<size_t> _httpc_net_read(int fd, std::span<char> out) {
    return read_within(fd, out, read_patience);
}

std::optional<size_t> _http_net_read(int fd, std::span<char> out) {
    return read_within(fd, out, short_read_patience);
}

} // namespace oskel
