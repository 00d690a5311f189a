/*
 * Answers clock_gettime() and nanosleep() from three atomics while time is stopped, and passes
 * them to the kernel otherwise. Both clocks are the shared elapsed time plus an offset, so
 * advance() and sleeps move both, while step_wall_clock() moves just the wall clock. real_now()
 * and real_sleep() go round the replacements.
 */
#include "support/fake_clock.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <ctime>

namespace {

using std::chrono::nanoseconds;

constexpr int64_t ns_per_second = 1'000'000'000;
constexpr int64_t start_monotonic_ns = 1000 * ns_per_second;

std::atomic<bool> stopped;
std::atomic<int64_t> elapsed_ns;
std::atomic<int64_t> wall_offset_ns;

timespec to_timespec(int64_t ns) { return {.tv_sec = ns / ns_per_second, .tv_nsec = ns % ns_per_second}; }
int64_t to_ns(const timespec& time) { return time.tv_sec * ns_per_second + time.tv_nsec; }

} // namespace

// These take the place of the C library's functions: the SIP library reads the clock by itself.
extern "C" int clock_gettime(clockid_t clock, timespec* time) noexcept {
    // Other clocks, such as CPU time, stay real. The raw system call is needed because
    // clock_gettime() would call this function again.
    if (!stopped || (clock != CLOCK_MONOTONIC && clock != CLOCK_REALTIME))
        return static_cast<int>(syscall(SYS_clock_gettime, clock, time));
    *time = to_timespec(elapsed_ns + (clock == CLOCK_MONOTONIC ? start_monotonic_ns : wall_offset_ns.load()));
    return 0;
}

extern "C" int nanosleep(const timespec* time, timespec* left) {
    if (!stopped)
        return clock_nanosleep(CLOCK_MONOTONIC, 0, time, left) == 0 ? 0 : (errno = EINTR, -1);
    // Returns at once, and the time slept passes for every thread.
    elapsed_ns += to_ns(*time);
    return 0;
}

namespace support {

fake_clock::fake_clock() {
    elapsed_ns = 0;
    wall_offset_ns = start_wall_time * ns_per_second;
    // Set last, so that a thread that sees time stopped also finds the starting values.
    stopped = true;
}

fake_clock::~fake_clock() { stopped = false; }

void fake_clock::advance(nanoseconds time) { elapsed_ns += time.count(); }

void fake_clock::step_wall_clock(platform::seconds time) { wall_offset_ns += nanoseconds(time).count(); }

platform::milliseconds fake_clock::elapsed() const {
    // Rounds down: 1,999,999 ns count as 1 ms.
    return std::chrono::floor<platform::milliseconds>(nanoseconds(elapsed_ns));
}

platform::instant real_now() {
    timespec time{};
    syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &time);
    return platform::instant(nanoseconds(to_ns(time)));
}

void real_sleep(platform::milliseconds time) {
    const timespec length = to_timespec(nanoseconds(time).count());
    clock_nanosleep(CLOCK_MONOTONIC, 0, &length, nullptr);
}

} // namespace support
