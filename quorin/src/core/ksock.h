// The socket registry: every descriptor that the main loop waits on, with the datagrams queued for it.
#pragma once

#include <sys/socket.h>

#include <array>
#include <string>
#include <string_view>

#include "core/klist.h"
#include "core/object.h"
#include "platform/owners.h"
#include "platform/unix_socket.h"

namespace quorin {

// Where the receive callbacks put a datagram. Its contents last until the next one.
inline std::array<char, 65535> gs_buffer;

struct send_buf {
    std::string data;
    sockaddr_storage address{};
    socklen_t address_length = 0; // 0 on a connected socket
};

struct ksock;

struct ksock_callbacks {
    void (*on_send)(ksock&); // takes one datagram off the queue
    void (*on_recv)(ksock&);
    void (*on_error)(ksock&);
};

// Its owner is the record that it was registered for, which is how a callback finds its own data.
struct ksock : obj_head {
    static constexpr const char* type = "ksock";
    ksock(platform::unique_fd descriptor, ksock_callbacks handlers, obj_head& ctx)
        : obj_head(type, &ctx), fd(std::move(descriptor)), callbacks(handlers) {}

    platform::unique_fd fd; // reset it to close the socket; the registry then drops the record
    ksock_callbacks callbacks;
    klist<send_buf> send_queue;
    bool send_paused = false; // the queue waits, for a receiver that is full although poll says otherwise
    short revents = 0;        // of this turn's poll
    size_t send_buffer = 0;   // its size in the kernel; 0 for a descriptor that is no socket
};

int ksock_cmp(const ksock& a, const ksock& b);

using ksock_registry = klist<ksock, KLIST_ASCENDING, ksock_cmp>;

// The registry takes the descriptor over and polls it from the next turn on.
ksock& ksock_register(ksock_registry& registry, platform::unique_fd fd, ksock_callbacks callbacks,
                      obj_head& ctx);

// Closes the descriptor and drops what is queued for it. Safe inside a callback.
void ksock_unregister(ksock_registry& registry, int fd);

ksock* ksock_find(const ksock_registry& registry, int fd);

// Queue a copy of the datagram. False when the descriptor is not registered.
bool ksock_send(ksock_registry& registry, int fd, std::string_view data);
bool ksock_sendto(ksock_registry& registry, int fd, std::string_view data, const sockaddr* address,
                  socklen_t length);

template <typename Address>
bool ksock_sendto(ksock_registry& registry, int fd, std::string_view data, const Address& address) {
    return ksock_sendto(registry, fd, data, platform::as_sockaddr(address), sizeof address);
}

// The loop's one wait: polls for at most the time-out (-1: for ever) and runs the callbacks.
bool ksock_run(ksock_registry& registry, int timeout_ms);

} // namespace quorin
