/*
 * Runs a program with fork and exec, its input on a socket pair and its output in an unnamed
 * memory file. The file cannot fill up like a pipe that nobody reads, and it can be read again
 * from the start; prints() remembers how far it has searched. Waiting is done by trying a
 * condition every few milliseconds in real time. kill() ends the process group, notes the status
 * and only then gives up the pid.
 */
#include "support/child.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <csignal>
#include <fcntl.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/text.h"
#include "support/fake_clock.h"

namespace support {
namespace {

constexpr size_t shown_output = 12'000;

// Runs in the forked process and ends in exec or _exit(). The parameters are copies because
// putenv() keeps pointers into the strings instead of copying them, and execvp() wants writable
// ones.
[[noreturn]] void become(std::vector<std::string> command, child::options how, int input, int output) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM); // for a test that crashes or is timed out
    // The duplicates lack the close-on-exec flag of the originals, so the program keeps just these
    // three.
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);

    // An ordinary user's PATH lacks the folders that servers are installed in.
    const char* path = getenv("PATH");
    // First in the list, so that a PATH among the caller's variables is put later and wins.
    how.environment.insert(how.environment.begin(),
                           "PATH=" + std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin");
    for (std::string& variable : how.environment)
        putenv(variable.data());
    std::vector<char*> arguments;
    arguments.reserve(command.size() + 1);
    for (std::string& word : command)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);

    if (how.folder.empty() || chdir(how.folder.c_str()) == 0)
        execvp(arguments[0], arguments.data());
    // Reached when chdir() or execvp() failed. The message lands in the collected output, and
    // _exit() skips the exit handlers and stream buffers inherited from the test.
    perror(arguments[0]);
    _exit(127);
}

} // namespace

bool eventually(const std::function<bool()>& condition, platform::milliseconds patience) {
    const auto deadline = real_now() + patience;
    // The condition comes before the deadline, so a patience of zero still tries it once.
    while (!condition()) {
        if (real_now() >= deadline)
            return false;
        real_sleep(platform::milliseconds(5));
    }
    return true;
}

child::child(const std::vector<std::string>& command, const options& how)
    : name_(command.at(0)), output_(how.keeps_output ? memfd_create("output", MFD_CLOEXEC)
                                                     : open("/dev/null", O_WRONLY | O_CLOEXEC)) {
    fcntl(output_.get(), F_SETFL, O_APPEND);
    int ends[2] = {-1, -1};
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
    input_.reset(ends[0]);
    // The parent's copy closes when the constructor returns. As the child's copy of input_ closes
    // on exec, close_input() really gives the program an end of input.
    const platform::unique_fd far_end(ends[1]);

    pid_ = fork();
    if (pid_ < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    if (pid_ == 0)
        become(command, how, far_end.get(), output_.get());
    setpgid(pid_, pid_); // whichever of the two runs first
}

child::~child() {
    // Comes before the output is read, so that the text is complete.
    kill();
    const std::string text = output();
    for (const char* finding : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: "})
        EXPECT_EQ(text.find(finding), std::string::npos) << name_ << " printed " << finding;
    if (testing::Test::HasFailure())
        std::cerr << "---- " << name_ << " ----\n"
                  << text.substr(text.size() - std::min(text.size(), shown_output)) << "\n";
}

void child::write_input(std::string_view text) const {
    // Without MSG_NOSIGNAL, writing to a program that has ended would raise SIGPIPE in the test.
    send(input_.get(), text.data(), text.size(), MSG_NOSIGNAL);
}

std::string child::output() const {
    // Opening the file through /proc gives a read offset of its own, so the place where the child
    // writes does not move. With keeps_output false the result is empty.
    return platform::read_file(platform::format("/proc/self/fd/%d", output_.get())).value_or("");
}

bool child::prints(std::string_view text, platform::milliseconds patience) {
    size_t at = std::string::npos;
    if (!eventually([&] { return (at = output().find(text, seen_)) != std::string::npos; }, patience))
        return false;
    // A text of 20 bytes found at 100 makes the next search start at 120. After a failed search
    // the position stays.
    seen_ = at + text.size();
    return true;
}

std::optional<int> child::wait(platform::milliseconds patience) {
    // The child stays a zombie until kill(), so that its pid cannot become somebody else's group.
    siginfo_t end{};
    const auto has_ended = [&] {
        // With WNOHANG, waitid() returns 0 for a running child too; si_pid tells the two apart.
        return waitid(P_PID, static_cast<id_t>(pid_), &end, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               end.si_pid != 0;
    };
    if (!status_ && eventually(has_ended, patience))
        status_ = end.si_code == CLD_EXITED ? W_EXITCODE(end.si_status, 0) : W_EXITCODE(0, end.si_status);
    return status_;
}

void child::kill() {
    // Lets the destructor follow an explicit kill(): pid_ is -1 by then, and negating that would
    // address process 1.
    if (pid_ < 0)
        return;
    ::kill(-pid_, SIGKILL);
    // Stores the status while the zombie still holds it; waitpid() then reaps the child and drops
    // it.
    wait();
    waitpid(std::exchange(pid_, -1), nullptr, 0);
}

} // namespace support
