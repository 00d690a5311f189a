/*
 * Gives callers one way to talk to a driver, whether a real node or a socket answers. Opening
 * settles which: under a root the device also holds `requests`, and its presence alone later sends
 * a request through the socket instead of ioctl(). Events are read from `fd` in both cases.
 */
#include "platform/device.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "platform/paths.h"
#include "platform/unix_socket.h"

namespace platform {
namespace {

unique_fd connect_as(const std::string& path, char role) {
    unique_fd fd = unix_connect(path, SOCK_SEQPACKET);
    if (fd && send(fd.get(), &role, 1, MSG_NOSIGNAL) != 1)
        fd.reset();
    return fd;
}

bool exchange_request(int fd, uint32_t code, std::span<uint8_t> record) {
    uint32_t word = code; // comes back as the errno
    iovec parts[] = {{&word, sizeof word}, {record.data(), record.size()}};
    msghdr packet{};
    packet.msg_iov = parts;
    packet.msg_iovlen = std::size(parts);

    // The same two buffers serve the reply, so the answer overwrites `word` and the caller's
    // record in place.
    if (TEMP_FAILURE_RETRY(sendmsg(fd, &packet, MSG_NOSIGNAL)) < 0)
        return false;
    // A peer that has closed gives 0 bytes, and a packet shorter than the errno word says nothing
    // either; both become EIO.
    const bool answered = TEMP_FAILURE_RETRY(recvmsg(fd, &packet, 0)) >= static_cast<ssize_t>(sizeof word);
    errno = answered ? static_cast<int>(word) : EIO;
    return errno == 0;
}

} // namespace

std::optional<device> device_open(std::string_view node) {
    const std::string path = phone_path(node);
    device opened;
    // If the first connection fails, `fd` stays empty too, so the one check below covers each
    // path.
    if (!has_phone_root())
        opened.fd.reset(open(path.c_str(), O_RDWR | O_CLOEXEC));
    else if ((opened.requests = connect_as(path, device_request_role)))
        opened.fd = connect_as(path, device_event_role);

    if (!opened.fd)
        return std::nullopt;
    return opened;
}

unique_fd device_open_for_reading(std::string_view node) {
    // A FIFO whose reader is one of its writers never hangs up, as a device never does.
    const int access = has_phone_root() ? O_RDWR : O_RDONLY;
    return unique_fd(open(phone_path(node).c_str(), access | O_NONBLOCK | O_CLOEXEC));
}

bool device_request_bytes(const device& node, uint32_t code, std::span<uint8_t> record) {
    if (node.requests)
        return exchange_request(node.requests.get(), code, record);
    return ioctl(node.fd.get(), code, record.data()) >= 0;
}

} // namespace platform
