#include "phone/agent_link.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "net/sockets.h"
#include "phone/agent_reports.h"
#include "platform/paths.h"
#include "platform/unix_socket.h"
#include "runtime/log.h"

namespace oskel {
namespace {

using platform::as_sockaddr;
using platform::phone_path;

using receive_buffer = std::array<char, 1024>;

constexpr std::string_view agent_fifo = "/etc/ipin";
constexpr int max_attempts = 6;

// The only datagram without a final NUL. With one, the same text means that the registration is lost.
constexpr std::string_view agent_greeting = "RSIP";

// Repeats a send or a receive while it would have to wait, and logs its failure.
template <typename Transfer>
ssize_t attempt(const char* function, int fd, const sockaddr_un& peer, Transfer transfer) {
    ssize_t count = transfer();
    for (int attempts = 1; count < 0 && errno == EAGAIN && attempts < max_attempts; ++attempts)
        count = transfer();
    if (count < 0)
        dprint(0, "%s(): sock %d: %s, %.*s\n", function, fd, strerror(errno),
               static_cast<int>(sizeof peer.sun_path), peer.sun_path);
    return count;
}

void process_lines(oskel_app& phone, const std::vector<std::string>& lines) {
    for (const auto& line : lines)
        process_vum_info(phone, line);
}

void vum_info_callback(oskel_app& phone, int mask, int fd) {
    if (!(mask & sock_readable))
        return;
    receive_buffer buffer;
    sockaddr_un sender{};
    socklen_t sender_length = sizeof sender;
    const ssize_t count = attempt(__func__, fd, phone.agent.peer, [&] {
        return recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT, as_sockaddr(sender), &sender_length);
    });
    if (count < 0)
        return;

    // A sender without an address, such as a menu page, cannot be answered and must not displace the agent.
    if (sender_length > sizeof sender.sun_family) {
        phone.agent.peer = sender;
        phone.agent.peer_length = sender_length;
        phone.agent.socket = fd;
    }
    const std::string_view datagram(buffer.data(), static_cast<size_t>(count));
    if (datagram == agent_greeting)
        ui_client_emit_event(phone, "OnAgentStarted");
    process_lines(phone, split_datagram(datagram));
}

bool has_unread_bytes(int fd) {
    int count = 0;
    return ioctl(fd, FIONREAD, &count) == 0 && count > 0;
}

void ipin_callback(oskel_app& phone, int mask, int fd) {
    if (!(mask & sock_readable))
        return;
    receive_buffer buffer;
    const ssize_t count = read(fd, buffer.data(), buffer.size());
    if (count <= 0) {
        logsyserr(0);
        return;
    }
    const bool cut_short = count == std::ssize(buffer) && has_unread_bytes(fd);
    process_lines(phone,
                  phone.agent.fifo_lines.split({buffer.data(), static_cast<size_t>(count)}, cut_short));
}

bool open_socket(oskel_app& phone, agent_input& input, std::string_view path) {
    if (!unix_datagram_listen(input.fd, phone_path(path)))
        return false;
    input.watch = sock_watch(input.fd.get(), POLLIN, {phone, vum_info_callback});
    return true;
}

unique_fd open_fifo(const std::string& path, int access) {
    unique_fd fd(open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        logsyserr(0);
    return fd;
}

} // namespace

bool agent_link_open(oskel_app& phone) {
    agent_link& link = phone.agent;
    if (!open_socket(phone, link.sockets[0], "/tmp/.oskel") ||
        !open_socket(phone, link.sockets[1], "/tmp/.oskel0"))
        return false;
    link.fifo.fd = open_fifo(phone_path(agent_fifo), O_RDONLY);
    if (!link.fifo.fd)
        return false;
    link.fifo_writer = open_fifo(phone_path(agent_fifo), O_WRONLY);
    link.fifo.watch = sock_watch(link.fifo.fd.get(), POLLIN, {phone, ipin_callback});
    return true;
}

int vumctrl_write(oskel_app& phone, std::string_view text) {
    std::string line(text);
    dlog(0, "send to vum: %s", line.c_str());
    const agent_link& link = phone.agent;
    if (link.socket < 0) {
        logfail(0);
        return -1;
    }
    line += '\n';
    return static_cast<int>(attempt(__func__, link.socket, link.peer, [&] {
        return sendto(link.socket, line.data(), line.size(), MSG_DONTWAIT, as_sockaddr(link.peer),
                      link.peer_length);
    }));
}

int fifo_write(const std::string& path, std::string_view text) {
    const std::string line = std::string(text) + '\n';
    const unique_fd fifo = open_fifo(path, O_WRONLY);
    return fifo ? static_cast<int>(write(fifo.get(), line.data(), line.size())) : -1;
}

} // namespace oskel
