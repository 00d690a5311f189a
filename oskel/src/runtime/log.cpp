#include "runtime/log.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/owners.h"
#include "platform/text.h"
#include "runtime/immortal.h"

namespace oskel {
namespace {

constexpr size_t max_message_length = 254;
constexpr size_t max_line_length = 298;

int debug_level = 0;
immortal<platform::unique_fd> log_file;

struct errno_keeper {
    int value = errno;
    ~errno_keeper() { errno = value; }
};

void write_log(int level, std::string_view text) {
    if (level >= debug_level)
        platform::write_all(log_descriptor(), text);
}

void write_line(const log_site& site, const char* kind, const char* message = nullptr) {
    const errno_keeper kept;
    const char* folder_end = strrchr(site.file, '/');
    std::string line = platform::format("  %s%s(): %s: %d", kind, site.function,
                                        folder_end ? folder_end + 1 : site.file, site.line);
    if (message)
        line.append(": ").append(message);
    write_log(site.level, platform::cut(line, max_line_length - 1) + '\n');
}

} // namespace

void dlog(log_site site, const char* pattern, ...) {
    const errno_keeper kept;
    va_list arguments;
    va_start(arguments, pattern);
    write_line(site, "", platform::cut(platform::vformat(pattern, arguments), max_message_length).c_str());
    va_end(arguments);
}

void dprint(int level, const char* pattern, ...) {
    const errno_keeper kept;
    va_list arguments;
    va_start(arguments, pattern);
    write_log(level, platform::cut(platform::vformat(pattern, arguments), max_message_length));
    va_end(arguments);
}

void logsyserr(log_site site) { write_line(site, "SYSERROR: ", strerror(errno)); }
void logfail(log_site site) { write_line(site, "FAILED: "); }
void checkpoint(log_site site) { write_line(site, "CHECKPOINT: "); }

int set_debug_level(int level) {
    if (level > 0)
        debug_level = level;
    return debug_level;
}

bool set_log_file(const std::string& path) {
    platform::unique_fd file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!file)
        return false;
    log_file.value = std::move(file);
    return true;
}

void reset_log() {
    debug_level = 0;
    log_file.value.reset();
}

int log_descriptor() { return log_file.value ? log_file.value.get() : STDERR_FILENO; }

void flush_log_msg() {
    const errno_keeper kept;
    fsync(log_descriptor());
}

std::optional<std::string> tcp_gets(int fd, size_t size, int number) {
    fprintf(stderr, "tcp_gets(): %d\n", number);
    std::string line;
    for (char byte = 0; line.size() < size; line += byte) {
        if (TEMP_FAILURE_RETRY(read(fd, &byte, 1)) != 1)
            return std::nullopt;
        if (byte == '\n')
            break;
    }
    fprintf(stderr, "tcp_gets(): %s\n", line.c_str());
    return line;
}

} // namespace oskel
