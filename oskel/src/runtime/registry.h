// The descriptors that the loop watches, each with its callback.
#pragma once

#include <poll.h>

#include <optional>
#include <utility>

#include "runtime/callback.h"

namespace oskel {

// The bits of a callback's event mask.
constexpr int sock_readable = 1;
constexpr int sock_writable = 4;
constexpr int sock_failed = 8; // an error, a hang-up or an invalid descriptor

// function(user, mask, descriptor). It may register and unregister anything, itself too. At the end of a
// stream it must unregister: a descriptor that is readable for ever would keep the loop busy. One that has
// hung up with nothing to read is dropped after its callback has been told.
using sock_callback = callback<int, int>;

// A registration is the descriptor, the user and the function together; making it again only changes the
// events (POLLIN, POLLOUT). Returns its position.
size_t register_sock(int fd, short events, sock_callback function);

// The position that it had. The descriptor stays open.
std::optional<size_t> unregister_sock(int fd, sock_callback function);

std::optional<size_t> find_registered_sock(int fd, sock_callback function);

// Ends the user's registrations and deferred tasks.
void unregister_object(const void* user);

// A registration that ends with its owner. Declare it after the descriptor that it watches.
class sock_watch {
public:
    sock_watch() = default;
    sock_watch(int fd, short events, sock_callback function) : fd_(fd), function_(function) {
        register_sock(fd, events, function);
    }
    sock_watch(sock_watch&& other) noexcept : fd_(std::exchange(other.fd_, -1)), function_(other.function_) {}
    sock_watch& operator=(sock_watch&& other) noexcept;
    ~sock_watch() { reset(); }

    void reset() { unregister_sock(std::exchange(fd_, -1), function_); }

private:
    int fd_ = -1;
    sock_callback function_;
};

// Waits for at most `timeout` milliseconds (-1: without limit) and calls the callbacks of the descriptors
// that are ready. Returns what poll returned.
int poll_socks(int timeout);

} // namespace oskel
