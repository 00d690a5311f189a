#include "runtime/log_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "runtime/log.h"

namespace oskel {
namespace {

void write_pending(log_buffer& buffer, int, int fd) {
    const auto size = static_cast<uint32_t>(buffer.ring.size());
    if (buffer.write_count - buffer.read_count > size) {
        fputs("log buffer overflow!\n", stderr);
        buffer.read_count = buffer.write_count - size;
    }
    const uint32_t start = buffer.read_count % size;
    const ssize_t written =
        write(fd, &buffer.ring[start], std::min(buffer.write_count - buffer.read_count, size - start));
    if (written >= 0)
        buffer.read_count += static_cast<uint32_t>(written);
    else if (errno != EAGAIN && errno != EINTR)
        buffer.read_count = buffer.write_count; // there is nowhere left to report this
    if (buffer.read_count == buffer.write_count)
        buffer.writer.reset();
}

} // namespace

void log_buffer_append(log_buffer& buffer, std::string_view text) {
    for (const char c : text)
        buffer.ring[buffer.write_count++ % buffer.ring.size()] = c;
    buffer.writer = sock_watch(log_descriptor(), POLLOUT, {buffer, write_pending});
}

} // namespace oskel
