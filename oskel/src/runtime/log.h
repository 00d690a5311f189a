// The log. Each line goes to the log descriptor in one write, and no call changes errno.
#pragma once

#include <optional>
#include <string>

namespace oskel {

// A message's level and origin. Callers give the level alone: `dlog(0, "gen dtmf %d", code)`, `logfail(0)`.
struct log_site {
    log_site(int at_level, const char* in_function = __builtin_FUNCTION(),
             const char* in_file = __builtin_FILE(), int at_line = __builtin_LINE())
        : level(at_level), function(in_function), file(in_file), line(at_line) {}

    int level; // written when it is at least the debug level
    const char* function;
    const char* file;
    int line;
};

[[gnu::format(printf, 2, 3)]] void dlog(log_site site, const char* pattern, ...);

// The text alone, without origin or line end.
[[gnu::format(printf, 2, 3)]] void dprint(int level, const char* pattern, ...);

// Reports errno.
void logsyserr(log_site site);
void logfail(log_site site);
void checkpoint(log_site site);

// A level above 0 replaces the debug level. Returns the one in force.
int set_debug_level(int level);

// The log goes to this file, emptied first, instead of standard error.
bool set_log_file(const std::string& path);

// Back to the log as at start: standard error, and every level written.
void reset_log();

int log_descriptor();
void flush_log_msg();

// Reads a line of at most `size` bytes without reading past it, and traces it on standard error. Nothing when
// the input ends first.
std::optional<std::string> tcp_gets(int fd, size_t size, int number);

} // namespace oskel
