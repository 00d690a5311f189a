#include "net/ctl_msg.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

constexpr size_t max_name_length = 32;
constexpr size_t receive_buffer_size = 4096;

// What sendmsg and recvmsg take: the bytes, and room for exactly that many descriptors.
struct packet {
    packet(std::string& bytes, size_t descriptors)
        : part{bytes.data(), bytes.size()}, control(CMSG_SPACE(descriptors * sizeof(int))) {
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control.data();
        header.msg_controllen = descriptors == 0 ? 0 : CMSG_LEN(descriptors * sizeof(int));
    }
    packet(const packet&) = delete;

    iovec part;
    std::vector<std::byte> control;
    msghdr header{};
};

std::vector<platform::unique_fd> received_descriptors(msghdr& header) {
    std::vector<platform::unique_fd> descriptors;
    for (cmsghdr* control = CMSG_FIRSTHDR(&header); control; control = CMSG_NXTHDR(&header, control)) {
        if (control->cmsg_level != SOL_SOCKET || control->cmsg_type != SCM_RIGHTS)
            continue;
        for (size_t offset = 0; CMSG_LEN(offset + sizeof(int)) <= control->cmsg_len; offset += sizeof(int)) {
            int fd = -1;
            memcpy(&fd, CMSG_DATA(control) + offset, sizeof fd);
            descriptors.emplace_back(fd);
        }
    }
    return descriptors;
}

std::optional<size_t> logged_count(ssize_t count, log_site site = 0) {
    if (count >= 0)
        return static_cast<size_t>(count);
    logsyserr(site);
    return std::nullopt;
}

} // namespace

std::optional<size_t> send_ctlmsg(int fd, const ctl_msg& message) {
    std::string bytes = platform::cut(message.name, max_name_length) + '\0' + message.data;
    packet out(bytes, message.descriptors.size());
    if (cmsghdr* control = CMSG_FIRSTHDR(&out.header)) {
        control->cmsg_len = out.header.msg_controllen;
        control->cmsg_level = SOL_SOCKET;
        control->cmsg_type = SCM_RIGHTS;
        for (size_t index = 0; index < message.descriptors.size(); ++index) {
            const int passed = message.descriptors[index].get();
            memcpy(CMSG_DATA(control) + index * sizeof passed, &passed, sizeof passed);
        }
    }
    return logged_count(TEMP_FAILURE_RETRY(sendmsg(fd, &out.header, MSG_NOSIGNAL)));
}

std::optional<size_t> recv_ctlmsg(int fd, ctl_msg& message, size_t max_descriptors, size_t max_data) {
    std::string bytes(receive_buffer_size, '\0');
    packet in(bytes, max_descriptors);
    const auto count = logged_count(TEMP_FAILURE_RETRY(recvmsg(fd, &in.header, MSG_CMSG_CLOEXEC)));
    if (count) {
        bytes.resize(*count);
        message = {.name = platform::cut(platform::before(bytes, '\0'), max_name_length),
                   .descriptors = received_descriptors(in.header),
                   .data = platform::cut(platform::after(bytes, '\0'), max_data)};
    }
    return count;
}

} // namespace oskel
