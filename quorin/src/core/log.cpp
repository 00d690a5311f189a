#include "core/log.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/text.h"

namespace quorin {
namespace {

constexpr size_t usual_entry_size = 256;

// A call logs over a hundred entries, and printf would take several times as long over each.
std::string prefix_of(const char* file, int line, const char* function) {
    std::string prefix;
    prefix.reserve(usual_entry_size);
    prefix.append("\x1b[1;32m").append(file).append(":").append(std::to_string(line));
    prefix.append(":").append(function).append("():\x1b[m");
    return prefix;
}

// One write for each entry, so that it stays whole in a log that several programs share.
[[gnu::format(printf, 3, 0)]] void write_entry(int fd, std::string entry, const char* pattern,
                                               va_list arguments) {
    const int error = errno;
    if (strchr(pattern, '%'))
        entry += platform::vformat(pattern, arguments);
    else
        entry += pattern;
    platform::write_all(fd, entry);
    errno = error;
}

} // namespace

void log_message(const char* file, int line, const char* function, const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    write_entry(STDERR_FILENO, prefix_of(file, line, function), pattern, arguments);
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
