#include "net/http_socket.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/http_log.h"
#include "net/sockets.h"
#include "platform/paths.h"

namespace oskel {
namespace {

using platform::instant;
using platform::milliseconds;
using platform::seconds;

constexpr seconds pause_after_failed_connect{1};
constexpr seconds write_patience{2};
constexpr seconds short_read_patience{2};
constexpr seconds read_patience{300};

milliseconds patience_until(milliseconds patience, instant deadline) {
    return std::min(patience, milliseconds(platform::timeout_until(deadline)));
}

bool is_past(instant deadline) { return deadline != no_deadline && platform::now() >= deadline; }

std::optional<size_t> read_within(int fd, std::span<char> out, seconds patience, instant deadline) {
    const int ready = is_past(deadline) ? 0 : wait_socket(fd, POLLIN, patience_until(patience, deadline));
    if (ready == 0 && is_past(deadline)) {
        recv_error(ETIMEDOUT);
        return std::nullopt;
    }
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

unique_fd _tcp_connect2(const sockaddr_in& server, instant deadline) {
    unique_fd fd;
    if (!tcp_connect(fd, platform::web_server_address(server), deadline)) {
        const int error = errno;
        platform::sleep_for(patience_until(pause_after_failed_connect, deadline));
        recv_error(error);
    }
    return fd;
}

bool _http_net_write(int fd, std::string_view data, instant deadline) {
    const int ready =
        is_past(deadline) ? 0 : wait_socket(fd, POLLOUT, patience_until(write_patience, deadline));
    if (ready <= 0)
        return recv_error(ready == 0 ? ETIMEDOUT : errno);
    const ssize_t count = send(fd, data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (count < 0)
        return recv_error();
    return static_cast<size_t>(count) == data.size() || recv_error(EAGAIN);
}

std::optional<size_t> _httpc_net_read(int fd, std::span<char> out, instant deadline) {
    return read_within(fd, out, read_patience, deadline);
}

std::optional<size_t> _http_net_read(int fd, std::span<char> out) {
    return read_within(fd, out, short_read_patience, no_deadline);
}

} // namespace oskel
