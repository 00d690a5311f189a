/*
 * Handles signals in two ways. For those given to on_signal, the handler sets a flag and writes to
 * an eventfd; the loop finds that descriptor readable and serve_signals does the work in ordinary
 * context. A crash cannot wait for the loop, so sighandler writes its report and the back trace at
 * once and then lets the signal end the process.
 */
#include "runtime/signals.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>

#include "platform/files.h"
#include "runtime/btrace.h"
#include "runtime/call_stack.h"
#include "runtime/log.h"
#include "runtime/loop.h"
#include "runtime/registry.h"

namespace oskel {
namespace {

constexpr size_t max_reported_addresses = 20;
constexpr size_t crash_stack_size = 64 * 1024;

struct loop_signal {
    volatile sig_atomic_t arrived = 0;
    callback<> work;
};

std::array<loop_signal, NSIG> loop_signals;
int wake_fd = -1; // a flag alone would be missed by a loop that is just about to wait

// May interrupt any instruction, so it does no more than set a flag and write to a descriptor. The
// flag comes first, for the loop to find once it is awake. errno is put back for the code that was
// interrupted.
void note_signal(int number) {
    const int error = errno;
    loop_signals[static_cast<size_t>(number)].arrived = 1;
    eventfd_write(wake_fd, 1);
    errno = error;
}

void serve_signals(int, int fd) {
    eventfd_t count = 0;
    // Resets the counter before the flags are looked at, so a signal that arrives during the scan
    // makes the descriptor readable again.
    eventfd_read(fd, &count);
    for (loop_signal& entry : loop_signals) {
        if (entry.arrived) {
            // Cleared before the work, so that a signal arriving during the work is served once
            // more.
            entry.arrived = 0;
            call_logged(entry.work);
        }
    }
}

void quit_by_signal() { app_quit(0); }

// The heap and the standard streams may be what is broken, so the report does without them.
void report(std::string_view text) { platform::write_all(STDERR_FILENO, text); }

void report_number(uintptr_t number, int base, size_t width = 0) {
    // With 8-byte numbers this is 20 characters, just enough for the largest in decimal.
    std::array<char, 2 * sizeof number + 4> digits{};
    const std::string_view text(digits.data(), std::to_chars(digits.begin(), digits.end(), number, base).ptr);
    // Pads with zeros on the left: 0x1f with width 8 is written as 0000001f.
    for (size_t length = text.size(); length < width; ++length)
        report("0");
    report(text);
}

void report_signal(int number) {
    report("sighandler: ");
    switch (number) {
    case SIGILL: return report("Illegal instruction\n");
    case SIGABRT: return report("Aborted\n");
    case SIGBUS: return report("Bus error\n");
    case SIGSEGV: return report("Sigment fault\n");
    case SIGTERM: return report("Terminated\n");
    default:
        report("Kill by signal ");
        report_number(static_cast<uintptr_t>(number), 10);
        report("\n");
    }
}

void sighandler(int number, siginfo_t*, void* context) {
    signal(number, SIG_DFL);
    report_signal(number);

    std::array<uintptr_t, max_reported_addresses> addresses{};
    const size_t count = btrace_interrupted(*static_cast<const ucontext_t*>(context), addresses);
    for (size_t index = 0; index < count; ++index) {
        report("#");
        report_number(index, 10);
        report(": 0x");
        report_number(addresses[index], 16, 8);
        report("\n");
    }
    // The signal is blocked while its handler runs, so this one stays pending until the return.
    // The default action, restored at the start, then ends the process.
    raise(number);
}

} // namespace

void on_signal(int number, callback<> work) {
    // The first call makes the descriptor that all these signals share. If that fails, the signal
    // keeps the handling it had.
    if (wake_fd < 0) {
        wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_fd < 0)
            return logsyserr(0);
        register_sock(wake_fd, POLLIN, serve_signals);
    }
    // The work must be in place before the handler is, or an early signal would find none to do.
    loop_signals[static_cast<size_t>(number)].work = work;
    signal(number, note_signal);
}

void signal_handler_init() {
    // A stack of its own lets the handler report an overflow of the ordinary one.
    static std::array<std::byte, crash_stack_size> crash_stack;
    const stack_t stack{.ss_sp = crash_stack.data(), .ss_flags = 0, .ss_size = crash_stack.size()};
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = sighandler;
    // SA_SIGINFO supplies the context from which the back trace starts; SA_ONSTACK selects the
    // stack set above.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (const int number : {SIGILL, SIGSEGV, SIGABRT, SIGBUS})
        sigaction(number, &action, nullptr);
}

void setup_sighandler() {
    signal_handler_init();
    on_signal(SIGQUIT, quit_by_signal);
    signal(SIGPIPE, SIG_IGN);
}

void sigio_handler(int) {
    dlog(0, "SIGPIPE!");
    signal(SIGPIPE, sigio_handler);
}

} // namespace oskel
