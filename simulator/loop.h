// The pieces of the one poll loop.
//
// There are no callbacks. In each turn every unit's serve() does, without blocking, whatever it can do now,
// and puts on the wait list what should start the next turn.
#pragma once

#include <poll.h>

#include <list>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/owners.h"

namespace phonesim {

using platform::unique_fd;

class wait_list {
public:
    void watch(int fd, short events = POLLIN) { descriptors_.push_back({fd, events, 0}); }
    void wake_at(platform::instant time) { deadline_ = std::min(deadline_, time); }
    void wait();

private:
    std::vector<pollfd> descriptors_;
    platform::instant deadline_ = platform::instant::max();
};

// Prints the cause with errno's text and ends the program. For what goes wrong at start.
[[noreturn]] void fail(const std::string& what);

// Both take a built-in path and the place of whatever is there. The FIFO is held open at both ends, so that
// its other user neither waits in open() nor sees an end of file.
unique_fd listen_at(std::string_view path, int type);
unique_fd make_fifo(std::string_view path);

bool is_ready(int fd, short events);

// Appends what has arrived. False once the other side has gone.
bool read_available(int fd, std::string& input);

// Removes the whole lines from the input and gives them without their ends.
std::vector<std::string> take_lines(std::string& input);

struct connection {
    unique_fd fd;
    std::string input; // received and not yet understood

    // A peer that does not read loses what no longer fits its socket.
    void send(std::string_view data) const;
};

unique_fd accept_from(const unique_fd& listener);

// Appends the new clients and lets `handle` take from the input of each, oldest first. A client is dropped
// when it has gone or `handle` gives false, at once: what it held is free for those after it.
template <typename Client, typename Handler>
void serve_clients(const unique_fd& listener, std::list<Client>& clients, wait_list& next, Handler handle) {
    while (unique_fd fd = accept_from(listener))
        clients.emplace_back().fd = std::move(fd);

    for (auto client = clients.begin(); client != clients.end();) {
        const bool is_open = read_available(client->fd.get(), client->input);
        client = handle(*client) && is_open ? std::next(client) : clients.erase(client);
    }

    next.watch(listener.get());
    for (const Client& client : clients)
        next.watch(client.fd.get());
}

} // namespace phonesim
