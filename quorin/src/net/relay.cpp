#include "net/relay.h"

#include <cerrno>
#include <cstring>

#include "net/relay_wire.h"
#include "platform/unix_socket.h"

#define LOG_SYS_ERROR() log_plain("%s:%s:%d: SYS ERROR: %s\n", __FILE__, __func__, __LINE__, strerror(errno))

namespace quorin {
namespace {

constexpr uint8_t kind_data = 0x00;
constexpr uint8_t keepalive_request = 0x00;
constexpr uint8_t keepalive_answer = 0x01;
constexpr int max_missed_keepalives = 6;
constexpr int max_control_reads = 1000; // for each keepalive, so that a babbling server cannot hold the loop
constexpr size_t stream_chunk_size = 1024;

// Below, an int is 0 or an errno value.

int check_up(const relay& tunnel, int type) {
    return tunnel.type == type && tunnel.state == RELAY_UP && !tunnel.listening ? 0 : ENOTTY;
}

void apply_key(const relay& tunnel, std::span<char> payload) {
    for (char& byte : payload)
        byte ^= tunnel.payload_key;
}

int send_to_relay(const relay& tunnel, std::string_view datagram, int flags) {
    if (TEMP_FAILURE_RETRY(sendto(tunnel.data.get(), datagram.data(), datagram.size(), flags,
                                  platform::as_sockaddr(tunnel.relay_address),
                                  sizeof tunnel.relay_address)) >= 0)
        return 0;
    LOG_SYS_ERROR();
    return errno;
}

int send_without_waiting(int connection, std::string_view message) {
    const ssize_t sent = send(connection, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0)
        return static_cast<size_t>(sent) == message.size() ? 0 : EAGAIN;
    LOG_SYS_ERROR();
    return errno;
}

// Takes note of an answer. For a request it gives the answer that is due.
std::optional<std::string> take_keepalive(relay& tunnel, relay_header header) {
    if (header.kind == socks_kuv && header.code == keepalive_answer)
        tunnel.missed_keepalives = 0;
    if (header.kind != socks_kuv || header.code != keepalive_request)
        return std::nullopt;
    header.code = keepalive_answer;
    return relay_encode(header);
}

int read_control(relay& tunnel) {
    for (int reads = 0; reads < max_control_reads; ++reads) {
        std::array<char, relay_header_size> buffer;
        std::string& input = tunnel.control_input;
        const ssize_t size =
            recv(tunnel.control.get(), buffer.data(), buffer.size() - input.size(), MSG_DONTWAIT);
        if (size == 0)
            return EPIPE;
        if (size < 0)
            return errno == EAGAIN ? 0 : errno;
        if (input.append(buffer.data(), static_cast<size_t>(size)).size() < relay_header_size)
            continue;
        const auto answer = take_keepalive(tunnel, relay_decode(std::exchange(input, {})));
        if (const int error = answer ? send_without_waiting(tunnel.control.get(), *answer) : 0)
            return error;
    }
    return 0;
}

int send_keepalives(relay& tunnel) {
    const std::string request = relay_encode({socks_kuv, keepalive_request});
    if (tunnel.type == SOCK_STREAM)
        return send_without_waiting(tunnel.data.get(), request);
    if (const int error = read_control(tunnel)) {
        LOG_RELAY_FAILED();
        return error;
    }
    const int error = send_without_waiting(tunnel.control.get(), request);
    return error != 0 ? error : send_to_relay(tunnel, request, MSG_DONTWAIT);
}

// 0 when a payload follows this header.
int take_header(relay& tunnel, const relay_header& header) {
    if (header.kind == socks_kuv) {
        const auto answer = take_keepalive(tunnel, {header.kind, header.code});
        const int error = answer ? send_to_relay(tunnel, *answer, MSG_DONTWAIT) : 0;
        return error != 0 ? error : EAGAIN;
    }
    if (header.kind == kind_data && header.code != 0)
        return header.code;
    return header.kind == kind_data && header.fragment == 0 && header.address_type == socks_ipv4 ? 0 : EDOM;
}

int check_received(const relay& tunnel, ssize_t size, const sockaddr_in& sender) {
    if (size < 0)
        return errno;
    if (sender != tunnel.relay_address)
        return EAGAIN;
    return static_cast<size_t>(size) < relay_header_size ? EDOM : 0;
}

} // namespace

std::optional<relay> relay_socket(int family, int type, int protocol) {
    relay tunnel;
    tunnel.type = type;
    if (family == AF_INET)
        tunnel.data.reset(socket(family, type | SOCK_CLOEXEC, protocol));
    return tunnel.data ? std::optional(std::move(tunnel)) : std::nullopt;
}

bool relay_setopt(relay& tunnel, const relay_options& options) {
    tunnel.last_error = options.server.sin_family == AF_INET ? 0 : EINVAL;
    if (tunnel.last_error == 0)
        tunnel.options = options;
    return tunnel.last_error == 0;
}

std::optional<size_t> relay_sendto(relay& tunnel, std::string_view payload, int flags,
                                   const sockaddr_in& destination) {
    if (!relay_check(tunnel, check_up(tunnel, SOCK_DGRAM)) ||
        !relay_check(tunnel, destination.sin_family == AF_INET ? 0 : EINVAL))
        return std::nullopt;
    std::string datagram =
        relay_encode({.kind = kind_data, .code = 0, .address = destination}).append(payload);
    apply_key(tunnel, std::span(datagram).last(payload.size()));
    if (!relay_check(tunnel, send_to_relay(tunnel, datagram, flags)))
        return std::nullopt;
    return payload.size();
}

std::optional<size_t> relay_recvfrom(relay& tunnel, std::span<char> buffer, int flags, sockaddr_in* source) {
    if (!relay_check(tunnel, check_up(tunnel, SOCK_DGRAM)))
        return std::nullopt;
    std::array<char, relay_header_size> head{};
    std::array<iovec, 2> parts{{{head.data(), head.size()}, {buffer.data(), buffer.size()}}};
    sockaddr_in sender{};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = parts.data();
    message.msg_iovlen = parts.size();
    const ssize_t size = TEMP_FAILURE_RETRY(recvmsg(tunnel.data.get(), &message, flags));

    const relay_header header = relay_decode({head.data(), head.size()});
    if (!relay_check(tunnel, check_received(tunnel, size, sender)) ||
        !relay_check(tunnel, take_header(tunnel, header)))
        return std::nullopt;
    if (source)
        *source = header.address;
    const size_t payload_size = std::min(static_cast<size_t>(size) - head.size(), buffer.size());
    apply_key(tunnel, buffer.first(payload_size));
    return payload_size;
}

bool relay_keepalive(relay& tunnel) {
    if (!relay_check(tunnel, send_keepalives(tunnel)) ||
        !relay_check(tunnel, tunnel.missed_keepalives < max_missed_keepalives ? 0 : ETIMEDOUT))
        return false;
    ++tunnel.missed_keepalives;
    return true;
}

bool relay_listen(relay& tunnel) {
    tunnel.listening =
        relay_check(tunnel, tunnel.type == SOCK_STREAM && tunnel.state == RELAY_UP ? 0 : EINVAL);
    return tunnel.listening;
}

std::optional<size_t> relay_send(relay& tunnel, std::string_view data, int flags) {
    if (!relay_check(tunnel, check_up(tunnel, SOCK_STREAM)))
        return std::nullopt;
    size_t total = 0;
    while (total < data.size()) {
        std::string chunk(data.substr(total, stream_chunk_size));
        apply_key(tunnel, chunk);
        const ssize_t sent =
            TEMP_FAILURE_RETRY(send(tunnel.data.get(), chunk.data(), chunk.size(), flags | MSG_NOSIGNAL));
        if (!relay_check(tunnel, sent < 0 ? errno : 0))
            return total > 0 ? std::optional(total) : std::nullopt;
        total += static_cast<size_t>(sent);
    }
    return total;
}

std::optional<size_t> relay_recv(relay& tunnel, std::span<char> buffer, int flags) {
    if (tunnel.type == SOCK_DGRAM)
        return relay_recvfrom(tunnel, buffer, flags, nullptr);
    if (!relay_check(tunnel, check_up(tunnel, SOCK_STREAM)))
        return std::nullopt;
    const ssize_t size = TEMP_FAILURE_RETRY(recv(tunnel.data.get(), buffer.data(), buffer.size(), flags));
    if (!relay_check(tunnel, size < 0 ? errno : 0))
        return std::nullopt;
    apply_key(tunnel, buffer.first(static_cast<size_t>(size)));
    return size;
}

std::optional<sockaddr_in> relay_getsockname(relay& tunnel) {
    if (!relay_check(tunnel, tunnel.state == RELAY_UP ? 0 : EINVAL))
        return std::nullopt;
    return tunnel.bound_address;
}

void _relay_close(relay& tunnel) {
    tunnel.data.reset();
    tunnel.control.reset();
}

} // namespace quorin
