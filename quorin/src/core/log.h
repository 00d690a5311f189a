// The agent's log, on standard error. Passwords, keys and credentials never go into it.
#pragma once

// The values of an entry are not even worked out while the log goes nowhere.
#define LOG(...)                                                                                             \
    (::quorin::log_is_kept() ? ::quorin::log_message(__FILE__, __LINE__, __func__, __VA_ARGS__) : void())
#define LOG_FAILED() LOG("\t\t\x1b[1;31mFUNCTION FAILED\x1b[m\n")
#define LOG_CHECKPOINT() LOG("\t\t\x1b[1;33mCHECKPOINT\x1b[m\n")

namespace quorin {

// False when standard error goes to /dev/null. Nothing is then formatted or written, and an entry that
// takes work to prepare may be left out.
bool log_is_kept();

// From now on each entry looks again where standard error and output go, for a process that moves them
// while it runs, as the tests do when they catch the log in a file or a death test's child in a pipe. The
// agent never moves them, and never calls this.
void log_follow_moves();

// The coloured prefix and the message. Events and errors begin with "\t\t", value dumps with "\n\t".
// Leaves errno alone, so that a caller can log first and report the failure afterwards.
[[gnu::format(printf, 4, 5)]] void log_message(const char* file, int line, const char* function,
                                               const char* pattern, ...);

// Without the prefix.
[[gnu::format(printf, 1, 2)]] void log_plain(const char* pattern, ...);

// The few traces that go to standard output.
[[gnu::format(printf, 1, 2)]] void trace(const char* pattern, ...);

} // namespace quorin
