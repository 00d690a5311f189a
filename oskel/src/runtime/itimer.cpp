#include "runtime/itimer.h"

#include <cerrno>
#include <csignal>

#include "runtime/time_value.h"

namespace oskel {
namespace {

callback<> alarm_hook;

void sigalarm_handler(int) {
    const int error = errno;
    alarm_hook();
    errno = error;
}

} // namespace

void register_itimer(callback<> hook) {
    signal(SIGALRM, SIG_IGN); // no alarm may find half a hook
    alarm_hook = hook;
    if (hook)
        signal(SIGALRM, sigalarm_handler);
}

bool start_itimer(platform::milliseconds first, platform::milliseconds period) {
    const itimerval setting{.it_interval = to_timeval(period), .it_value = to_timeval(first)};
    return setitimer(ITIMER_REAL, &setting, nullptr) == 0;
}

bool stop_itimer() { return start_itimer({}, {}); }

} // namespace oskel
