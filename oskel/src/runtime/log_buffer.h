// Log text that waits in memory until the log descriptor can take it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/registry.h"

namespace oskel {

struct log_buffer {
    std::array<char, 4096> ring{};
    uint32_t read_count = 0;
    uint32_t write_count = 0;
    sock_watch writer; // while text is pending
};

// The loop writes the text out. When the log falls behind, the oldest text is lost.
void log_buffer_append(log_buffer& buffer, std::string_view text);

} // namespace oskel
