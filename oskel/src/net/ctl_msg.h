// Named messages that carry descriptors over a Unix socket.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/owners.h"

namespace oskel {

struct ctl_msg {
    std::string name; // at most 32 characters count
    std::vector<platform::unique_fd> descriptors;
    std::string data;
};

// The bytes sent.
std::optional<size_t> send_ctlmsg(int fd, const ctl_msg& message);

// The bytes received. Descriptors and data beyond the limits are dropped.
std::optional<size_t> recv_ctlmsg(int fd, ctl_msg& message, size_t max_descriptors, size_t max_data);

} // namespace oskel
