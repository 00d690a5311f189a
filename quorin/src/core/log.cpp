#include "core/log.h"

#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/text.h"

namespace quorin {
namespace {

// One write for each entry, so that it stays whole in a log that several programs share.
[[gnu::format(printf, 3, 0)]] void write_entry(int fd, std::string entry, const char* pattern,
                                               va_list arguments) {
    const int error = errno;
    entry += platform::vformat(pattern, arguments);
    platform::write_all(fd, entry);
    errno = error;
}

} // namespace

void log_message(const char* file, int line, const char* function, const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    write_entry(STDERR_FILENO, platform::format("\x1b[1;32m%s:%d:%s():\x1b[m", file, line, function), pattern,
                arguments);
    va_end(arguments);
}

void log_plain(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    write_entry(STDERR_FILENO, {}, pattern, arguments);
    va_end(arguments);
}

void trace(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    write_entry(STDOUT_FILENO, {}, pattern, arguments);
    va_end(arguments);
}

} // namespace quorin
