#include "runtime/loop.h"

#include <cerrno>
#include <csignal>

#include "runtime/log.h"
#include "runtime/registry.h"
#include "runtime/timer.h"

namespace oskel {
namespace {

constexpr int quit_flag = 0x100; // so that a code of 0 ends the loop too
constexpr int quit_code_mask = 0xff;
constexpr int final_timer_runs = 1000;

volatile sig_atomic_t quit_word = 0;

// False when the wait was interrupted.
bool serve_socks(int timeout) {
    if (poll_socks(timeout) >= 0)
        return true;
    if (errno == EINTR || errno == EAGAIN)
        return false;
    logsyserr(0);
    return true;
}

void app_turn() {
    if (!serve_socks(0))
        return;
    const int timeout = timer_check_timeout();
    serve_socks(quit_word ? 0 : timeout);
}

} // namespace

int app_run() {
    while (!quit_word)
        app_turn();
    for (int run = 0; run < final_timer_runs; ++run)
        timer_check_timeout();
    const int code = quit_word & quit_code_mask;
    quit_word = 0; // taken: the loop runs again until the next quit
    return code;
}

void app_quit(int code) { quit_word = (code & quit_code_mask) | quit_flag; }

int _app_schedule() { // NOLINT(bugprone-reserved-identifier)
    serve_socks(0);
    return timer_check_timeout();
}

} // namespace oskel
