// Move-only owners of C resources.
#pragma once

#include <unistd.h>

#include <memory>
#include <utility>

namespace platform {

template <auto Free>
struct c_deleter {
    template <typename T>
    void operator()(T* object) const {
        Free(object);
    }
};

// Owns what a C library allocated: `using sip_message = c_owner<osip_message_t, osip_message_free>;`
template <typename T, auto Free>
using c_owner = std::unique_ptr<T, c_deleter<Free>>;

// Owns a file descriptor. Empty (-1) after a failed open.
class unique_fd {
public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(other.release()) {}
    unique_fd& operator=(unique_fd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~unique_fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

    void reset(int fd = -1) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

} // namespace platform
