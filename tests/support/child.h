// Programs that a test runs.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/owners.h"

namespace support {

// Only a failing test waits this long, so it can be generous to a loaded machine.
constexpr platform::milliseconds usual_patience{20'000};

// Tries the condition, in real time, until it holds. False when it never did.
bool eventually(const std::function<bool()>& condition, platform::milliseconds patience = usual_patience);

// A child process in a process group of its own, which is killed with this object. Its standard output and
// error are collected, and shown when the test has failed.
class child {
public:
    struct options {
        std::vector<std::string> environment = {}; // NAME=value, beside the test's own
        std::string folder = {};                   // its working directory
        bool keeps_output = true;                  // false: it goes to /dev/null
    };

    explicit child(const std::vector<std::string>& command) : child(command, options{}) {}
    child(const std::vector<std::string>& command, const options& how);
    ~child();
    child(const child&) = delete;

    pid_t pid() const { return pid_; }

    void write_input(std::string_view text) const;
    void close_input() { input_.reset(); }

    // Everything that it has printed so far.
    std::string output() const;

    // Waits for the text to be printed after whatever the last call found.
    [[nodiscard]] bool prints(std::string_view text, platform::milliseconds patience = usual_patience);

    // The wait status once it has ended.
    std::optional<int> wait(platform::milliseconds patience = usual_patience);

    // Ends the whole group and waits for the child.
    void kill();

private:
    std::string name_;
    platform::unique_fd input_;
    platform::unique_fd output_;
    pid_t pid_ = -1;
    std::optional<int> status_;
    size_t seen_ = 0;
};

} // namespace support
