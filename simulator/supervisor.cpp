#include "simulator/supervisor.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "platform/owners.h"
#include "platform/paths.h"
#include "platform/syscfg.h"
#include "platform/text.h"

namespace phonesim {
namespace {

namespace fs = std::filesystem;

constexpr platform::seconds restart_delay{1};
constexpr int cannot_run_status = 127;

std::string process_entry(pid_t pid) { return "/proc/" + std::to_string(pid); }

// A telephone always has these files. A desk machine may lack one (a fresh container has no /etc/hosts), and
// quorin will not start without it, so the telephone then gets an empty one.
void link_from_machine(const std::string& path) {
    const std::string own = platform::phone_path(path);
    std::error_code ignored;
    if (fs::exists(own, ignored))
        return;
    fs::remove(own, ignored); // a link to a file that the machine no longer has
    if (fs::exists(path, ignored)) {
        fs::create_symlink(path, own, ignored);
        return;
    }
    const platform::unique_fd empty(open(own.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
}

// A link left by a phonesim that was killed could name anybody's process by now.
void forget_old_processes() {
    std::error_code ignored;
    for (fs::directory_iterator entry(platform::phone_path("/proc"), ignored), end; entry != end;
         entry.increment(ignored))
        unlink(entry->path().c_str());
}

[[noreturn]] void become(const std::string& folder, std::vector<std::string> command, const std::string& log,
                         pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    dup2(open("/dev/null", O_RDONLY | O_CLOEXEC), STDIN_FILENO);
    dup2(open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600), STDOUT_FILENO);
    dup2(STDOUT_FILENO, STDERR_FILENO);

    command[0] = folder + '/' + command[0];
    std::vector<char*> arguments(command.size() + 1);
    std::ranges::transform(command, arguments.begin(), [](std::string& word) { return word.data(); });
    if (getppid() == parent)
        execv(arguments[0], arguments.data());
    perror(arguments[0]);
    _exit(cannot_run_status);
}

} // namespace

supervisor::supervisor(panel& out, std::string program_folder, std::string log_folder,
                       const std::vector<std::string>& quorin_options)
    : panel_(out), program_folder_(std::move(program_folder)), log_folder_(std::move(log_folder)) {
    // oskel takes the number of lines from the settings; quorin has to be told.
    if (platform::to_int(platform::getsyscfg("TELLINE").value_or("")) > 1)
        quorin_.command.emplace_back("--mul-svr");
    quorin_.command.insert(quorin_.command.end(), quorin_options.begin(), quorin_options.end());

    link_from_machine("/etc/resolv.conf");
    link_from_machine("/etc/hosts");
    forget_old_processes();
    start(oskel_);
}

supervisor::~supervisor() {
    for (program* child : {&quorin_, &oskel_}) {
        if (child->pid > 0 && kill(child->pid, SIGKILL) == 0)
            reap(*child, 0);
    }
}

void supervisor::start(program& child) {
    const pid_t parent = getpid();
    child.pid = fork();
    if (child.pid < 0)
        fail("fork");
    if (child.pid == 0)
        become(program_folder_, child.command, log_folder_ + '/' + child.command[0] + ".log", parent);
    link_from_machine(process_entry(child.pid));
    panel_.show("pid." + child.command[0], std::to_string(child.pid));
}

bool supervisor::reap(program& child, int wait_options) {
    int status = 0;
    if (child.pid < 0 || waitpid(child.pid, &status, wait_options) != child.pid)
        return false;
    unlink(platform::phone_path(process_entry(std::exchange(child.pid, -1))).c_str());
    panel_.show("pid." + child.command[0], "");
    panel_.report("ended", child.command[0] + (WIFSIGNALED(status)
                                                   ? " signal " + std::to_string(WTERMSIG(status))
                                                   : " status " + std::to_string(WEXITSTATUS(status))));
    return true;
}

// quorin waits for the first screen: by then oskel has stopped its namesakes and listens for its greeting.
void supervisor::serve(wait_list& next) {
    reap(oskel_, WNOHANG);
    if (reap(quorin_, WNOHANG))
        quorin_due_ = platform::now() + restart_delay;
    if (quorin_.pid > 0 || panel_.value("screen").empty())
        return;
    if (platform::now() >= quorin_due_)
        start(quorin_);
    else
        next.wake_at(quorin_due_);
}

} // namespace phonesim
