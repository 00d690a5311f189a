#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

#include "core/md5.h"
#include "net/relay_wire.h"
#include "platform/random.h"
#include "platform/text.h"
#include "platform/unix_socket.h"

namespace quorin {
namespace {

using platform::as_sockaddr;
using platform::instant;
using platform::milliseconds;

constexpr uint8_t socks_version = 0x05;
constexpr uint8_t login_version = 0x01;
constexpr uint8_t method_none = 0x00;
constexpr uint8_t method_password = 0x02;
constexpr uint8_t socks_host_name = 0x03;
constexpr uint8_t socks_ipv6 = 0x04;
constexpr size_t answer_size = 2; // to the greeting and to the login
constexpr size_t max_credential_length = 255;
constexpr uint16_t lowest_offered_port = 1024;
constexpr uint16_t lowest_spare_port = 5000;
constexpr int spare_port_attempts = 10;

// Below, an int is 0 or an errno value.

instant deadline_after(milliseconds timeout) {
    return timeout.count() > 0 ? platform::now() + timeout : instant::max();
}

int await(int fd, short events, instant deadline) {
    pollfd entry{.fd = fd, .events = events, .revents = 0};
    const int ready = TEMP_FAILURE_RETRY(
        poll(&entry, 1, deadline == instant::max() ? -1 : platform::timeout_until(deadline)));
    if (ready <= 0)
        return ready == 0 ? ETIMEDOUT : errno;
    int pending = 0;
    socklen_t length = sizeof pending;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 ? pending : errno;
}

int timed_connect(int fd, const sockaddr_in& server, milliseconds timeout) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int error = connect(fd, as_sockaddr(server), sizeof server) == 0 ? 0 : errno;
    if (error == EINPROGRESS)
        error = await(fd, POLLOUT, deadline_after(timeout));
    fcntl(fd, F_SETFL, flags);
    return error;
}

// `step(done)` moves some of the bytes that are left, like send or recv.
int transfer(int fd, short events, size_t size, milliseconds timeout, auto step) {
    const instant deadline = deadline_after(timeout);
    for (size_t done = 0; done < size;) {
        if (const int error = await(fd, events, deadline))
            return error;
        const ssize_t count = TEMP_FAILURE_RETRY(step(done));
        if (count <= 0)
            return count == 0 ? EPIPE : errno;
        done += static_cast<size_t>(count);
    }
    return 0;
}

int sendn(int fd, std::string_view data, milliseconds timeout) {
    return transfer(fd, POLLOUT, data.size(), timeout,
                    [&](size_t done) { return send(fd, &data[done], data.size() - done, MSG_NOSIGNAL); });
}

int recvn(int fd, std::span<char> data, milliseconds timeout) {
    const int error = transfer(fd, POLLIN, data.size(), timeout,
                               [&](size_t done) { return recv(fd, &data[done], data.size() - done, 0); });
    if (error != 0)
        log_plain("recvn error: %s\n", strerror(error));
    return error;
}

int control_fd(const relay& tunnel) {
    return (tunnel.type == SOCK_STREAM ? tunnel.data : tunnel.control).get();
}

std::optional<std::string> exchange(relay& tunnel, std::string_view message, size_t reply_size) {
    std::string reply(reply_size, '\0');
    if (!relay_check(tunnel, sendn(control_fd(tunnel), message, tunnel.options.timeout)) ||
        !relay_check(tunnel, recvn(control_fd(tunnel), reply, tunnel.options.timeout)))
        return std::nullopt;
    return reply;
}

uint16_t random_port(uint16_t lowest) {
    return static_cast<uint16_t>(lowest + platform::random_u32() % (UINT16_MAX + 1 - lowest));
}

int bind_port(int fd, uint16_t port) {
    const sockaddr_in local = make_sockaddr_in({INADDR_ANY}, port);
    return bind(fd, as_sockaddr(local), sizeof local) == 0 ? 0 : errno;
}

int open_datagram_sockets(relay& tunnel, uint16_t port) {
    int error = port != 0 ? bind_port(tunnel.data.get(), port) : EADDRINUSE;
    for (int attempt = 0; port == 0 && error != 0 && attempt < spare_port_attempts; ++attempt)
        error = bind_port(tunnel.data.get(), random_port(lowest_spare_port));
    if (error != 0)
        return error;
    tunnel.control.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return tunnel.control ? 0 : errno;
}

std::string greeting(const relay_options& options) {
    std::string methods;
    if (options.encrypt)
        put_u8(methods, socks_kuv);
    put_u8(methods, method_password);
    if (options.offer_no_login)
        put_u8(methods, method_none);

    std::string message;
    put_u8(message, socks_version);
    put_u8(message, methods.size());
    return message + methods;
}

bool is_usable(const std::optional<std::string>& credential, const char* what) {
    if (!credential)
        log_plain("%s missing\n", what);
    return credential && credential->size() <= max_credential_length;
}

// What follows the user name under the KUV method. The password itself stays here.
std::string relay_kuv_auth(relay& tunnel, const std::string& user, const std::string& password) {
    std::string key;
    while (key.empty() || key.back() == 0) {
        key.clear();
        put_u32(key, platform::random_u32());
    }
    tunnel.payload_key = static_cast<uint8_t>(key.back());
    const md5_digest proof = MD5(user + key + password);
    return key.append(platform::text_of(proof));
}

std::optional<std::string> login_message(relay& tunnel, uint8_t method) {
    const relay_options& options = tunnel.options;
    if ((method != method_password && method != socks_kuv) || !is_usable(options.user, "user name") ||
        !is_usable(options.password, "password"))
        return std::nullopt;
    std::string message;
    put_u8(message, login_version);
    put_u8(message, options.user->size());
    message += *options.user;
    if (method == socks_kuv)
        return message + relay_kuv_auth(tunnel, *options.user, *options.password);
    put_u8(message, options.password->size());
    return message + *options.password;
}

bool log_in(relay& tunnel) {
    const auto choice = exchange(tunnel, greeting(tunnel.options), answer_size);
    if (!choice)
        return false;
    const auto method = static_cast<uint8_t>(choice->back());
    if (method == method_none)
        return true;
    const auto message = login_message(tunnel, method);
    if (!message)
        return relay_check(tunnel, EACCES);
    const auto verdict = exchange(tunnel, *message, answer_size);
    return verdict && relay_check(tunnel, verdict->back() == 0 ? 0 : EACCES);
}

// Gives the address that the reply names.
std::optional<sockaddr_in> request(relay& tunnel, relay_command command, const sockaddr_in& address) {
    const auto bytes =
        exchange(tunnel, relay_encode({.kind = socks_version, .code = command, .address = address}),
                 relay_header_size);
    if (!bytes)
        return std::nullopt;
    relay_header reply = relay_decode(*bytes);
    const bool is_foreign = reply.address_type == socks_host_name || reply.address_type == socks_ipv6;
    if (!relay_check(tunnel, reply.code) || !relay_check(tunnel, is_foreign ? EAFNOSUPPORT : 0))
        return std::nullopt;
    if (reply.address.sin_addr.s_addr == INADDR_ANY)
        reply.address.sin_addr = tunnel.options.server.sin_addr;
    return reply.address;
}

std::optional<sockaddr_in> shake_hands(relay& tunnel, relay_command command, const sockaddr_in& address) {
    if (!relay_check(tunnel, address.sin_family == AF_INET ? 0 : EINVAL))
        return std::nullopt;
    if (tunnel.type == SOCK_DGRAM &&
        !relay_check(tunnel, open_datagram_sockets(tunnel, ntohs(address.sin_port))))
        return std::nullopt;
    if (!relay_check(tunnel,
                     timed_connect(control_fd(tunnel), tunnel.options.server, tunnel.options.timeout)))
        return std::nullopt;
    return log_in(tunnel) ? request(tunnel, command, address) : std::nullopt;
}

void start_association(relay& tunnel, const sockaddr_in& relay_address) {
    tunnel.relay_address = relay_address;
    socklen_t length = sizeof tunnel.bound_address;
    getsockname(tunnel.data.get(), as_sockaddr(tunnel.bound_address), &length);
    tunnel.bound_address.sin_addr = tunnel.options.server.sin_addr;
    log_plain("udp bind succeed: %s:%d/%d\n", dotted(relay_address.sin_addr).c_str(),
              ntohs(relay_address.sin_port), ntohs(tunnel.bound_address.sin_port));
    relay_keepalive(tunnel);
}

} // namespace

bool relay_bind(relay& tunnel, sockaddr_in local) {
    const in_addr_t host = local.sin_addr.s_addr;
    if (host != INADDR_ANY && host != tunnel.options.server.sin_addr.s_addr)
        return relay_check(tunnel, EINVAL);
    if (tunnel.type == SOCK_STREAM)
        return relay_do_cmd(tunnel, RELAY_BIND, local);
    if (local.sin_port == 0)
        local.sin_port = htons(random_port(lowest_offered_port));
    return relay_do_cmd(tunnel, RELAY_UDP_ASSOCIATE, local);
}

bool relay_connect(relay& tunnel, const sockaddr_in& destination) {
    return tunnel.type == SOCK_STREAM ? relay_do_cmd(tunnel, RELAY_CONNECT, destination)
                                      : relay_check(tunnel, EINVAL);
}

bool relay_do_cmd(relay& tunnel, relay_command command, const sockaddr_in& address) {
    const auto named = shake_hands(tunnel, command, address);
    if (!named) {
        LOG_RELAY_FAILED();
        return false;
    }
    tunnel.state = RELAY_UP;
    if (tunnel.type == SOCK_DGRAM)
        start_association(tunnel, *named);
    else
        tunnel.bound_address = *named;
    return true;
}

} // namespace quorin
