#include "core/ksock.h"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorin {
namespace {

bool is_writable(const ksock& sock) {
    pollfd entry{.fd = sock.fd.get(), .events = POLLOUT, .revents = 0};
    return poll(&entry, 1, 0) > 0 && (entry.revents & POLLOUT);
}

// What a datagram takes of its socket's send buffer, counted generously: the kernel charges its own records
// too, and rounds the room for the bytes up.
size_t charge_of(const send_buf& queued) { return 2 * queued.data.size() + 1024; }

// One received datagram can queue several. Sending only one each turn would let a flood grow the queue for
// ever; sending more than the socket has room for would lose them. A socket that poll calls writable has at
// least half its send buffer free, so the datagrams that fit into that half go without asking again.
void send_queued(ksock& sock) {
    size_t room = sock.send_buffer / 2;
    for (bool is_first = true; sock.fd && !sock.send_queue.empty(); is_first = false) {
        const size_t before = sock.send_queue.size();
        const size_t charge = charge_of(*klist_first(sock.send_queue));
        if (charge > room && !is_first) {
            if (!is_writable(sock))
                return;
            room = sock.send_buffer / 2;
        }
        sock.callbacks.on_send(sock);
        room -= std::min(charge, room);
        if (sock.send_queue.size() >= before)
            return;
    }
}

size_t send_buffer_of(const platform::unique_fd& fd) {
    int size = 0;
    socklen_t length = sizeof size;
    return getsockopt(fd.get(), SOL_SOCKET, SO_SNDBUF, &size, &length) == 0 && size > 0
               ? static_cast<size_t>(size)
               : 0;
}

// Any callback may close the socket, this one's or another's.
void ksock_proccess(ksock& sock) {
    const short events = std::exchange(sock.revents, 0);
    if (sock.fd && (events & POLLIN))
        sock.callbacks.on_recv(sock);
    if (events & POLLOUT)
        send_queued(sock);
    if (sock.fd && (events & (POLLERR | POLLHUP)))
        sock.callbacks.on_error(sock);
}

} // namespace

int ksock_cmp(const ksock& a, const ksock& b) {
    return (a.fd.get() > b.fd.get()) - (a.fd.get() < b.fd.get());
}

ksock& ksock_register(ksock_registry& registry, platform::unique_fd fd, ksock_callbacks callbacks,
                      obj_head& ctx) {
    const size_t send_buffer = send_buffer_of(fd);
    ksock& sock = klist_insert(registry, std::make_unique<ksock>(std::move(fd), callbacks, ctx));
    sock.send_buffer = send_buffer;
    return sock;
}

void ksock_unregister(ksock_registry& registry, int fd) {
    if (ksock* sock = ksock_find(registry, fd))
        sock->fd.reset();
}

ksock* ksock_find(const ksock_registry& registry, int fd) {
    return klist_search_ex(registry, [fd](const ksock& sock) { return sock.fd && sock.fd.get() == fd; });
}

bool ksock_send(ksock_registry& registry, int fd, std::string_view data) {
    ksock* sock = ksock_find(registry, fd);
    if (!sock) {
        LOG("\n\tsock %d not found!\n", fd);
        return false;
    }
    klist_push_back(sock->send_queue, std::make_unique<send_buf>()).data = data;
    return true;
}

bool ksock_sendto(ksock_registry& registry, int fd, std::string_view data, const sockaddr* address,
                  socklen_t length) {
    assert(length <= sizeof(sockaddr_storage));
    ksock* sock = ksock_find(registry, fd);
    if (!sock) {
        LOG("\t\tnot found!\n");
        return false;
    }
    send_buf& queued = klist_push_back(sock->send_queue, std::make_unique<send_buf>());
    queued.data = data;
    memcpy(&queued.address, address, length);
    queued.address_length = length;
    return true;
}

bool ksock_run(ksock_registry& registry, int timeout_ms) {
    std::vector<pollfd> entries;
    entries.reserve(registry.size());
    for (const ksock& sock : registry) {
        const short events = sock.send_queue.empty() || sock.send_paused ? POLLIN : POLLIN | POLLOUT;
        entries.push_back({.fd = sock.fd.get(), .events = events, .revents = 0});
    }
    if (TEMP_FAILURE_RETRY(poll(entries.data(), entries.size(), timeout_ms)) < 0)
        return false;

    auto entry = entries.begin();
    for (ksock& sock : registry)
        sock.revents = entry++->revents;
    for (ksock& sock : registry)
        ksock_proccess(sock);

    if (klist_delete_ex(registry, [](const ksock& sock) { return !sock.fd; }))
        LOG("\n\tsocket = %d\n", -1);
    return true;
}

} // namespace quorin
