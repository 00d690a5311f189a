#include "line/ui_link.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "line/ui_commands.h"
#include "model/app.h"
#include "model/ui.h"
#include "platform/text.h"

namespace quorin {
namespace {

using platform::as_sockaddr;
using platform::unique_fd;

constexpr size_t max_command = gs_buffer.size() - 1;
constexpr milliseconds shortest_pause{2};
constexpr milliseconds longest_pause{250};

unique_fd create_ui_socket(const std::string& peer, int type, const std::string& own_path) {
    const auto address = parse_sockaddr_in(peer);
    if (!address) {
        unique_fd fd = platform::unix_bind(own_path, type);
        if (fd)
            LOG("\n\tcreate socket %d with %s\n", fd.get(), own_path.c_str());
        else
            LOG("\n\tsocket bind error:%s\n", strerror(errno));
        return fd;
    }
    unique_fd fd(socket(AF_INET, type | SOCK_CLOEXEC, 0));
    if (!fd) {
        LOG("\n\tsocket create error:%s\n", strerror(errno));
    } else if (connect(fd.get(), as_sockaddr(*address), sizeof *address) != 0) {
        LOG("\n\tconnect error:%s\n", strerror(errno));
        fd.reset();
    }
    return fd;
}

// False, with errno set, on failure. A Unix socket is left unconnected, so that its peer may start again: a
// socket connected to the peer's old one would refuse what the new one sends.
bool send_to_peer(const line& ln, std::string_view datagram) {
    if (ln.ui_connected)
        return TEMP_FAILURE_RETRY(send(ln.ui_fd, datagram.data(), datagram.size(), 0)) >= 0;
    if (!ln.ui_address) {
        errno = ENAMETOOLONG;
        return false;
    }
    return TEMP_FAILURE_RETRY(sendto(ln.ui_fd, datagram.data(), datagram.size(), 0,
                                     as_sockaddr(*ln.ui_address), sizeof *ln.ui_address)) >= 0;
}

int resume_sending(ksock& link) {
    link.send_paused = false;
    return KTIMER_DONE;
}

// The peer's queue may hold as few as ten texts, and poll does not tell when it has room again.
void pause_sending(ksock& link) {
    milliseconds& pause = line_of(link).ui_pause;
    pause = std::clamp(pause * 2, shortest_pause, longest_pause);
    link.send_paused = true;
    ktimer_set(timers_of(link), pause, resume_sending, link);
}

void ui_trans_send(ksock& link) {
    line& ln = line_of(link);
    const std::string& text = klist_first(link.send_queue)->data;
    if (!send_to_peer(ln, text)) {
        if (errno == EAGAIN)
            return pause_sending(link);
        LOG("\n\tsend error:%s\n", strerror(errno));
    } else if (gi_old_ui == ui_dialect::new_ui) {
        LOG("\n\tsend msg to ui socket=%d addr:%s\n%s\n", link.fd.get(), ln.ui_peer.c_str(), text.c_str());
    } else {
        LOG("\n\tsend msg:%s to ui socket=%d addr:%s\n", text.c_str(), link.fd.get(), ln.ui_peer.c_str());
    }
    ln.ui_pause = 0ms;
    klist_pop(link.send_queue);
}

void ui_trans_recv(ksock& link) {
    const ssize_t size = recv(link.fd.get(), gs_buffer.data(), max_command, 0);
    if (size < 0)
        return;
    line& ln = line_of(link);
    const std::string command(platform::before({gs_buffer.data(), static_cast<size_t>(size)}, '\0'));
    LOG("\n\treceive %d bytes from UI socket=%d addr=%s: %s\n", static_cast<int>(size), link.fd.get(),
        ln.ui_peer.c_str(), command.c_str());
    line_ui_command(ln, command);
}

// A connected UDP socket keeps reporting a refused datagram until the error has been read.
void ui_trans_error(ksock& link) {
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(link.fd.get(), SOL_SOCKET, SO_ERROR, &error, &length);
}

// The agent goes on after the console's end of file, and still prints its texts.
void console_recv(ksock& console) {
    std::string& typed = line_of(console).console_typed;
    const ssize_t size = TEMP_FAILURE_RETRY(read(console.fd.get(), gs_buffer.data(), max_command));
    if (size > 0)
        typed.append(gs_buffer.data(), static_cast<size_t>(size));
    else if (size == 0 || errno != EAGAIN)
        console.fd.reset();

    while (!typed.empty()) {
        const size_t end = std::min(typed.find('\n'), max_command - 1);
        if (end >= typed.size() && console.fd)
            return;
        const std::string command = typed.substr(0, end + 1);
        typed.erase(0, end + 1);
        line_ui_command(line_of(console), command);
    }
}

} // namespace

bool line_connect_ui(line& ln) {
    const bool is_console = ln.ui_peer.empty();
    unique_fd fd = is_console ? unique_fd(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0))
                              : create_ui_socket(ln.ui_peer, SOCK_DGRAM | SOCK_NONBLOCK, ln.ui_path);
    if (!fd) {
        LOG("\t\tsocket create error!\n");
        return false;
    }
    ln.ui_fd = fd.get();
    ln.ui_connected = !is_console && parse_sockaddr_in(ln.ui_peer);
    if (!is_console && !ln.ui_connected)
        ln.ui_address = platform::unix_address(ln.ui_peer);
    ksock_registry& sockets = app_of(ln).sockets;
    if (is_console) {
        ksock_register(sockets, std::move(fd), {nullptr, console_recv, console_recv}, ln);
        return true;
    }
    ksock& link = ksock_register(sockets, std::move(fd), {ui_trans_send, ui_trans_recv, ui_trans_error}, ln);
    if (!ui_greeting().empty() && ksock_send(sockets, ln.ui_fd, ui_greeting()))
        ui_trans_send(link);
    return true;
}

void group_connect_ui(group& grp) {
    LOG_CHECKPOINT();
    for (line& ln : grp.lines)
        line_connect_ui(ln);
}

} // namespace quorin
