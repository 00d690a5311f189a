#include "gateway/connection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/address.h"
#include "core/log.h"
#include "gateway/wire.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/unix_socket.h"

namespace quorin {
namespace {

using platform::as_sockaddr;
using platform::unique_fd;

constexpr std::string_view unix_prefix = "unix:";
constexpr std::string_view tcp_prefix = "tcp:";
constexpr std::string_view watcher_path = "/tmp/.mg_cli0";
constexpr int linger_seconds = 5;

// Nothing for the address of a TCP port.
std::optional<std::string_view> unix_path_of(std::string_view address) {
    if (address.starts_with(unix_prefix))
        return address.substr(unix_prefix.size());
    if (!address.starts_with(tcp_prefix) && address.find('/') != std::string_view::npos)
        return address;
    return std::nullopt;
}

bool send_all(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = TEMP_FAILURE_RETRY(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL));
        if (sent < 0)
            return false;
        bytes = bytes.subspan(sent);
    }
    return true;
}

bool receive_all(int fd, std::span<uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t received = TEMP_FAILURE_RETRY(recv(fd, bytes.data(), bytes.size(), 0));
        if (received <= 0)
            return false;
        bytes = bytes.subspan(received);
    }
    return true;
}

} // namespace

unique_fd mgcli_connect(std::string_view address) {
    if (const auto path = unix_path_of(address))
        return unix_connect(*path);
    if (address.starts_with(tcp_prefix))
        address.remove_prefix(tcp_prefix.size());
    const auto gateway = parse_sockaddr_in(address, default_gateway_port);
    return gateway ? tcp_connect(*gateway) : unique_fd{};
}

unique_fd create_mg_socket(std::string_view address) {
    const auto path = unix_path_of(address);
    if (!path)
        return mgcli_connect(address);

    unique_fd fd = platform::unix_bind(platform::phone_path(watcher_path), SOCK_STREAM);
    if (!fd) {
        LOG("\t\tsocket bind error:%s\n", strerror(errno));
        return {};
    }
    const auto gateway = platform::unix_address(*path);
    if (!gateway || TEMP_FAILURE_RETRY(connect(fd.get(), as_sockaddr(*gateway), sizeof *gateway)) != 0) {
        LOG("\t\tconnect error:%s\n", strerror(errno));
        return {};
    }
    return fd;
}

unique_fd unix_connect(std::string_view path) {
    unique_fd fd = platform::unix_connect(path, SOCK_STREAM);
    if (!fd)
        LOG("\t\tError:%s\n", strerror(errno));
    return fd;
}

unique_fd tcp_connect(const sockaddr_in& address) {
    unique_fd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        LOG("\t\tsocket create error:%s\n", strerror(errno));
        return {};
    }
    const linger lingering{.l_onoff = 1, .l_linger = linger_seconds};
    setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &lingering, sizeof lingering);
    if (connect(fd.get(), as_sockaddr(address), sizeof address) != 0) {
        LOG("\t\tconnect error:%s\n", strerror(errno));
        LOG("\t\tclose %d\n", fd.get());
        return {};
    }
    return fd;
}

bool mgcli_send_packet(int fd, std::span<const uint8_t> payload) {
    // In one piece: TCP would hold a second small send back until the first is acknowledged.
    std::vector<uint8_t> packet(sizeof(uint16_t) + payload.size());
    wire_writer writer(packet);
    writer.put(static_cast<uint16_t>(payload.size()));
    writer.put(payload);
    if (send_all(fd, packet))
        return true;
    LOG("\t\tError:%s\n", strerror(errno));
    return false;
}

// A reply mostly comes whole, so the length and the payload are read together. The gateway sends nothing on a
// connection but the one reply to each request, so whatever has come belongs to it.
std::optional<std::vector<uint8_t>> mgcli_recv_packet(int fd, size_t room) {
    std::vector<uint8_t> packet(sizeof(uint16_t) + room);
    size_t whole = packet.size(); // until the length has come
    for (size_t received = 0; received < std::min(whole, packet.size());) {
        const size_t wanted = std::min(whole, packet.size()) - received;
        const ssize_t size = TEMP_FAILURE_RETRY(recv(fd, packet.data() + received, wanted, 0));
        if (size <= 0)
            return std::nullopt;
        received += static_cast<size_t>(size);
        if (received >= sizeof(uint16_t))
            whole = sizeof(uint16_t) + wire_reader(packet).get<uint16_t>();
    }
    if (whole > packet.size()) {
        std::vector<uint8_t> rest(whole - packet.size());
        if (!receive_all(fd, rest))
            return std::nullopt;
    }
    packet.resize(std::min(whole, packet.size()));
    packet.erase(packet.begin(), packet.begin() + sizeof(uint16_t));
    return packet;
}

} // namespace quorin
