/*
 * Opens the sockets and FIFOs that the units serve and moves their bytes without blocking.
 * read_available fills an input buffer, and take_lines cuts whole lines from it, leaving an
 * unfinished one for a later turn. At the end of a turn wait() sleeps in poll until a watched
 * descriptor is ready or the earliest requested time comes.
 */
#include "simulator/loop.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/paths.h"
#include "platform/unix_socket.h"

namespace phonesim {

void wait_list::wait() { poll(descriptors_.data(), descriptors_.size(), platform::timeout_until(deadline_)); }

void fail(const std::string& what) {
    fprintf(stderr, "phonesim: %s: %s\n", what.c_str(), strerror(errno));
    exit(EXIT_FAILURE);
}

unique_fd listen_at(std::string_view path, int type) {
    const std::string place = platform::phone_path(path);
    // The listener is non-blocking so that accept_from gives an empty descriptor when no client
    // waits, which ends the accept loop in serve_clients.
    unique_fd fd = platform::unix_bind(place, type | SOCK_NONBLOCK);
    if (!fd || listen(fd.get(), SOMAXCONN) != 0)
        fail(place);
    return fd;
}

unique_fd make_fifo(std::string_view path) {
    const std::string place = platform::phone_path(path);
    unlink(place.c_str());
    mkfifo(place.c_str(), 0600);
    unique_fd fd(open(place.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        fail(place);
    return fd;
}

bool is_ready(int fd, short events) {
    pollfd entry{fd, events, 0};
    return poll(&entry, 1, 0) == 1;
}

// Asks before it reads, because standard input is shared and may not be made non-blocking.
bool read_available(int fd, std::string& input) {
    // The limit keeps one busy peer from holding up the turn; poll reports the rest again in the
    // next.
    constexpr size_t enough_for_one_turn = 64 * 1024;
    char block[4096];
    for (size_t total = 0; total < enough_for_one_turn && is_ready(fd, POLLIN); total += sizeof block) {
        const ssize_t count = read(fd, block, sizeof block);
        // poll also reports a hang-up as ready, so zero here means that the peer has gone, while
        // EAGAIN means only that nothing is there now.
        if (count <= 0)
            return count < 0 && errno == EAGAIN;
        input.append(block, static_cast<size_t>(count));
    }
    return true;
}

std::vector<std::string> take_lines(std::string& input) {
    std::vector<std::string> lines;
    for (size_t end = 0; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
        lines.push_back(input.substr(0, end));
    return lines;
}

void connection::send(std::string_view data) const {
    ::send(fd.get(), data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

unique_fd accept_from(const unique_fd& listener) {
    return unique_fd(accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
}

} // namespace phonesim
