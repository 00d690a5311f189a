/*
 * Plays a prepared script to TCP clients while the test talks to the newest of them. The thread in
 * serve() accepts, stores and greets the connections; the test's thread goes through connection(),
 * which waits for the first one. Both share `connections_` under `mutex_`.
 */
#include "support/scripted_relay.h"

#include <netinet/tcp.h>

#include <system_error>

#include "platform/unix_socket.h"
#include "support/child.h"

namespace support {

scripted_relay::scripted_relay(std::string script, const std::string& host, uint16_t port)
    : datagrams(datagram_port, host), listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int on = 1;
    setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(listener_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const sockaddr_in address = ipv4(host, port);
    if (bind(listener_.get(), platform::as_sockaddr(address), sizeof address) != 0 ||
        listen(listener_.get(), 8) != 0)
        throw std::system_error(errno, std::generic_category(), "relay");
    // Started last, once the socket listens and the members that serve() uses exist.
    thread_ = std::thread(&scripted_relay::serve, this, std::move(script));
}

scripted_relay::~scripted_relay() {
    // Wakes the blocked accept4 with an error, which ends the loop in serve(); without it the join
    // would wait forever.
    shutdown(listener_.get(), SHUT_RDWR);
    thread_.join();
}

void scripted_relay::serve(const std::string& script) {
    while (platform::unique_fd accepted{accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC)}) {
        const std::lock_guard lock(mutex_);
        ::send(connections_.emplace_back(std::move(accepted)).get(), script.data(), script.size(),
               MSG_NOSIGNAL);
    }
}

size_t scripted_relay::connections() const {
    const std::lock_guard lock(mutex_);
    return connections_.size();
}

int scripted_relay::connection() const {
    eventually([&] { return connections() > 0; });
    const std::lock_guard lock(mutex_);
    // Throws std::out_of_range when no client came in time.
    return connections_.at(connections_.size() - 1).get();
}

std::string scripted_relay::receive(size_t size) const {
    std::string bytes;
    char byte = 0;
    // Byte by byte, so that nothing beyond `size` is taken from the socket. The patience starts
    // anew for each byte, and the end of the stream stops the loop.
    while (bytes.size() < size && wait_readable(connection(), usual_patience) &&
           read(connection(), &byte, 1) == 1)
        bytes += byte;
    return bytes;
}

void scripted_relay::send(std::string_view bytes) const {
    ::send(connection(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void scripted_relay::hang_up() { shutdown(connection(), SHUT_WR); }

} // namespace support
