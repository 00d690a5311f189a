/*
 * Reads the options, makes the telephone's folders, builds the telephone and turns the poll loop
 * until something ends it. In each turn the console reads its input, the telephone and the
 * supervised programs are served, and the console comes last, so it can show what they changed.
 * All of them add to one fresh wait list, on which the turn then sleeps. A signal to end and the
 * end of the console's input count as success, the end of oskel as failure.
 */
#include <getopt.h>
#include <sys/signalfd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "platform/paths.h"
#include "platform/text.h"
#include "simulator/pipe.h"
#include "simulator/supervisor.h"
#include "simulator/terminal.h"

namespace phonesim {
namespace {

constexpr const char* usage = R"(Usage: PHONE_ROOT=FOLDER phonesim [OPTION]... [-- QUORIN-OPTION...]
Runs a telephone in FOLDER, with the settings of FOLDER/etc/syscfg. On a terminal it is drawn
and takes keys; otherwise it takes actions as lines and prints what changes.

  --microphone HZ|PATH  a tone, or a file or FIFO of raw samples (16 bits, 8000 a second)
  --earpiece PATH       a file or FIFO for the voice received, in the same form
  --lines N             how many lines have a media gateway (2)
  --logs FOLDER         where the two programs' logs go (FOLDER/var/log)
  --title TEXT          shown above the LCD
  --programs FOLDER     where oskel and quorin are (beside phonesim)
  --no-programs         start neither oskel nor quorin
)";

std::string own_folder() {
    // If the link can't be read, the path is empty and so is the folder; nothing is thrown.
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
}

struct options {
    std::string microphone;
    std::string earpiece;
    int lines = 2;
    std::string logs = platform::phone_path("/var/log");
    std::string title;
    std::string programs = own_folder();
    bool starts_programs = true;
    std::vector<std::string> for_quorin;
};

std::optional<options> parse_options(int argc, char* argv[]) {
    // There are no short options: the letters only choose a case in the switch below. getopt_long
    // needs the empty last entry to find the end of the table.
    constexpr option table[] = {
        {"microphone", required_argument, nullptr, 'm'}, {"earpiece", required_argument, nullptr, 'e'},
        {"lines", required_argument, nullptr, 'n'},      {"logs", required_argument, nullptr, 'l'},
        {"title", required_argument, nullptr, 't'},      {"programs", required_argument, nullptr, 'p'},
        {"no-programs", no_argument, nullptr, 'x'},      {}};
    options given;
    for (int letter = 0; (letter = getopt_long(argc, argv, "", table, nullptr)) != -1;) {
        switch (letter) {
        case 'm': given.microphone = optarg; break;
        case 'e': given.earpiece = optarg; break;
        case 'n': given.lines = platform::to_int(optarg); break;
        case 'l': given.logs = optarg; break;
        case 't': given.title = optarg; break;
        case 'p': given.programs = optarg; break;
        case 'x': given.starts_programs = false; break;
        default: return std::nullopt;
        }
    }
    // Takes everything after "--", and also plain words among the options, which GNU getopt moves
    // behind them.
    given.for_quorin.assign(argv + optind, argv + argc);
    return given;
}

void make_folders(const options& given) {
    using platform::phone_path;
    for (const std::string& folder :
         {phone_path("/dev"), phone_path("/etc"), phone_path("/proc"), phone_path("/tmp"), given.logs}) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // fail() prints errno, which std::filesystem reports through its own error code instead. A
        // folder that already exists is no error.
        errno = error.value();
        if (error)
            fail(folder);
    }
}

unique_fd take_over_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int number : {SIGCHLD, SIGHUP, SIGINT, SIGPIPE, SIGTERM})
        sigaddset(&signals, number);
    // The signals have to be blocked, or their default actions would still run beside the
    // descriptor. With SIGPIPE blocked, a write to a closed pipe fails with an error and the
    // signal is read here like the others.
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    return unique_fd(signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC));
}

// Every signal but a child's asks for the end.
bool is_asked_to_end(const unique_fd& signals) {
    // The descriptor is non-blocking, so read fails once no signal is left. SIGCHLD is taken and
    // passed over: it has done its work by waking the loop.
    for (signalfd_siginfo signal{}; read(signals.get(), &signal, sizeof signal) > 0;) {
        if (signal.ssi_signo != SIGCHLD)
            return true;
    }
    return false;
}

// False when oskel has ended, without which there is no telephone.
template <typename Console>
bool run(Console console, telephone& phone, const options& given) {
    // Comes before the programs start, so that even a child that ends at once wakes the loop.
    const unique_fd signals = take_over_signals();
    std::optional<supervisor> programs;
    if (given.starts_programs)
        programs.emplace(phone.front, given.programs, given.logs, given.for_quorin);

    while (!is_asked_to_end(signals)) {
        wait_list next;
        // The end of input is acted on only after console.serve, so that actions which arrived
        // just before it are still carried out.
        const bool goes_on = console.read_input();
        phone.serve(next);
        if (programs)
            programs->serve(next);
        console.serve(phone, next);
        if (programs && programs->oskel_has_ended())
            return false;
        if (!goes_on)
            break;
        next.watch(signals.get());
        next.wait();
    }
    return true;
}

} // namespace
} // namespace phonesim

int main(int argc, char* argv[]) {
    using namespace phonesim;
    const auto given = parse_options(argc, argv);
    if (!given || !platform::has_phone_root()) {
        fputs(usage, stderr);
        return EXIT_FAILURE;
    }
    make_folders(*given);
    telephone phone(given->lines, microphone(given->microphone), earpiece(given->earpiece));
    const std::string http_port = std::to_string(phone.web.port());
    // Set before run(), because the supervisor that starts the programs is made there.
    setenv("PHONE_HTTP_PORT", http_port.c_str(), 1);
    phone.front.show("http-port", http_port);

    // Keys need a terminal for input and the drawing needs one for output, so redirecting either
    // of them selects the pipe console.
    const bool is_on_terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    if (is_on_terminal ? run(terminal_console(given->title), phone, *given)
                       : run(pipe_console(), phone, *given))
        return EXIT_SUCCESS;
    fprintf(stderr, "phonesim: oskel has ended; see %s/oskel.log\n", given->logs.c_str());
    return EXIT_FAILURE;
}
