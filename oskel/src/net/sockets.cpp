#include "net/sockets.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/random.h"
#include "platform/unix_socket.h"
#include "runtime/log.h"

namespace oskel {
namespace {

constexpr linger tcp_linger{.l_onoff = 1, .l_linger = 5};
constexpr int tcp_backlog = 8;
constexpr int unix_backlog = 1;
constexpr uint16_t lowest_random_port = 5000;
constexpr int max_bind_attempts = 100;
constexpr size_t max_host_name_length = 255;

// Runs the steps on the caller's socket, or on a new one that the caller gets only when they succeed.
template <typename Steps>
bool with_socket(unique_fd& fd, int family, int type, Steps steps, log_site site = 0) {
    unique_fd opened(fd ? -1 : socket(family, type | SOCK_CLOEXEC, 0));
    const int used = fd ? fd.get() : opened.get();
    if (used < 0 || !steps(used)) {
        logsyserr(site);
        return false;
    }
    if (opened)
        fd = std::move(opened);
    return true;
}

template <typename Steps>
bool with_ipv4_socket(unique_fd& fd, const sock_address& address, int type, Steps steps, log_site site = 0) {
    if (is_valid_addr(address))
        return with_socket(fd, AF_INET, type, steps, site);
    logfail(site);
    return false;
}

bool connect_to(int fd, const sock_address& address) {
    return connect(fd, &address.any, socklen(address)) == 0;
}

// The outcome of a connect under way: 0, or the error number.
int wait_for_connect(int fd, platform::instant deadline) {
    const int ready = wait_socket(fd, POLLOUT, platform::milliseconds(platform::timeout_until(deadline)));
    if (ready == 0)
        return ETIMEDOUT;
    const int pending = ready > 0 ? getsockerr(fd) : -1;
    return pending < 0 ? errno : pending;
}

bool connect_by(int fd, const sock_address& address, platform::instant deadline) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    int error = connect_to(fd, address) ? 0 : errno;
    if (error == EINPROGRESS)
        error = wait_for_connect(fd, deadline);
    if (fcntl(fd, F_SETFL, flags) != 0)
        return false;
    errno = error;
    return error == 0;
}

bool bind_to(int fd, const sock_address& address) { return bind(fd, &address.any, socklen(address)) == 0; }
bool allow_reuse(int fd) { return set_socket_option(fd, SOL_SOCKET, SO_REUSEADDR, 1); }
bool linger_on_close(int fd) { return set_socket_option(fd, SOL_SOCKET, SO_LINGER, tcp_linger); }

bool join_group(int fd, const sockaddr_in& group) {
    const ip_mreq membership{.imr_multiaddr = group.sin_addr, .imr_interface = {INADDR_ANY}};
    return bind_to(fd, ipv4_address(INADDR_ANY, group.sin_port)) &&
           set_socket_option(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, membership);
}

bool bind_to_random_port(int fd, sock_address address) {
    for (int attempt = 0; attempt < max_bind_attempts; ++attempt) {
        const auto port = static_cast<uint16_t>(platform::random_u32());
        setsockport(address, port < lowest_random_port ? port + lowest_random_port : port);
        if (bind_to(fd, address))
            return true;
        if (errno != EINVAL && errno != EADDRINUSE)
            break;
    }
    return false;
}

} // namespace

bool unix_connect(unique_fd& fd, std::string_view path) {
    return with_socket(fd, AF_UNIX, SOCK_STREAM, [&](int sock) {
        const auto address = platform::unix_address(path);
        return address && connect_to(sock, *address);
    });
}

bool unix_datagram_listen(unique_fd& fd, std::string_view path) {
    return with_socket(fd, AF_UNIX, SOCK_DGRAM, [&](int sock) { return platform::unix_bind_to(sock, path); });
}

bool unix_listen(unique_fd& fd, std::string_view path) {
    return with_socket(fd, AF_UNIX, SOCK_STREAM, [&](int sock) {
        return platform::unix_bind_to(sock, path) && listen(sock, unix_backlog) == 0;
    });
}

bool tcp_connect(unique_fd& fd, const sock_address& address, platform::instant deadline) {
    return with_ipv4_socket(fd, address, SOCK_STREAM, [&, site = log_site(0)](int sock) {
        const bool connected = linger_on_close(sock) &&
                               (deadline == platform::instant::max() ? connect_to(sock, address)
                                                                     : connect_by(sock, address, deadline));
        if (!connected && !fd)
            dlog(site, "close %d", sock);
        return connected;
    });
}

bool tcp_bind(unique_fd& fd, const sock_address& address) {
    return with_ipv4_socket(fd, address, SOCK_STREAM,
                            [&](int sock) { return allow_reuse(sock) && bind_to(sock, address); });
}

bool tcp_listen(unique_fd& fd, const sock_address& address) {
    return with_ipv4_socket(fd, address, SOCK_STREAM, [&](int sock) {
        return allow_reuse(sock) && bind_to(sock, address) && linger_on_close(sock) &&
               listen(sock, tcp_backlog) == 0;
    });
}

bool udp_connect(unique_fd& fd, const sock_address& address) {
    return with_ipv4_socket(fd, address, SOCK_DGRAM, [&](int sock) { return connect_to(sock, address); });
}

bool udp_bind(unique_fd& fd, const sock_address& address) {
    return with_ipv4_socket(fd, address, SOCK_DGRAM, [&](int sock) {
        if (!allow_reuse(sock))
            return false;
        if (is_multicast_addr(address).value_or(false))
            return join_group(sock, address.ipv4);
        return getsockport(address) == 0 ? bind_to_random_port(sock, address) : bind_to(sock, address);
    });
}

int getsockerr(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0)
        return error;
    logsyserr(0);
    return -1;
}

int wait_socket(int fd, short events, platform::milliseconds timeout) {
    const platform::instant deadline = platform::now() + timeout;
    pollfd entry{.fd = fd, .events = events, .revents = 0};
    const auto ready =
        TEMP_FAILURE_RETRY(poll(&entry, 1, timeout.count() < 0 ? -1 : platform::timeout_until(deadline)));
    return ready > 0 ? entry.revents : static_cast<int>(ready);
}

std::optional<std::string> get_hostname() {
    std::array<char, max_host_name_length + 1> name{};
    if (gethostname(name.data(), max_host_name_length) == 0)
        return name.data();
    logsyserr(0);
    return std::nullopt;
}

bool gethostaddr(const std::optional<std::string>& name, sockaddr_in& address) {
    const auto wanted = name ? name : get_hostname();
    const hostent* host = wanted ? gethostbyname(wanted->c_str()) : nullptr;
    if (!host || host->h_addrtype != AF_INET || !host->h_addr_list[0]) {
        logfail(0);
        return false;
    }
    address.sin_family = AF_INET;
    memcpy(&address.sin_addr, host->h_addr_list[0], sizeof address.sin_addr);
    return true;
}

} // namespace oskel
