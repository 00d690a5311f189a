#include "core/log.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/text.h"

namespace quorin {
namespace {

constexpr size_t usual_entry_size = 256;

// The null device has this number on every Linux, so no path needs looking up.
constexpr unsigned null_major = 1;
constexpr unsigned null_minor = 3;

bool goes_to_null(int fd) {
    const int error = errno;
    struct stat sink {};
    const bool dropped =
        fstat(fd, &sink) == 0 && S_ISCHR(sink.st_mode) && sink.st_rdev == makedev(null_major, null_minor);
    errno = error;
    return dropped;
}

bool follows_moves = false; // log_follow_moves()

// Otherwise decided at the first entry: the agent never moves its standard output or error.
bool is_kept(int fd) {
    if (follows_moves)
        return !goes_to_null(fd);
    static const bool error_kept = !goes_to_null(STDERR_FILENO);
    static const bool output_kept = !goes_to_null(STDOUT_FILENO);
    return fd == STDERR_FILENO ? error_kept : output_kept;
}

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
    if (!is_kept(fd))
        return;
    const int error = errno;
    if (strchr(pattern, '%'))
        entry += platform::vformat(pattern, arguments);
    else
        entry += pattern;
    platform::write_all(fd, entry);
    errno = error;
}

} // namespace

bool log_is_kept() { return is_kept(STDERR_FILENO); }

void log_follow_moves() { follows_moves = true; }

void log_message(const char* file, int line, const char* function, const char* pattern, ...) {
    if (!log_is_kept())
        return;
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
