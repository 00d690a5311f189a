/*
 * Turns deadlines and durations into what system calls take, and reads or steps the wall clock;
 * deadlines are measured against the monotonic clock alone.
 */
#include "platform/clock.h"

#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <utility>

#include "platform/files.h"
#include "platform/paths.h"

namespace platform {

instant now() { return std::chrono::steady_clock::now(); }

int timeout_until(instant deadline) {
    // Rounding up keeps a poll from waking before the deadline: 1200 µs left gives 2 ms, where
    // truncation would give 1.
    const auto left = std::chrono::ceil<milliseconds>(deadline - now());
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT_MAX));
}

void sleep_for(milliseconds time) {
    timespec left{.tv_sec = static_cast<time_t>(time.count() / 1000),
                  .tv_nsec = static_cast<long>(time.count() % 1000 * 1'000'000)};
    // nanosleep() puts the unslept rest back into `left`, so after a signal the loop waits only
    // for what remains.
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
        continue;
}

int64_t wall_time() {
    return std::chrono::floor<seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool set_wall_time(int64_t time) {
    if (has_phone_root())
        return replace_file(phone_path("/tmp/clock.set"), std::to_string(time) + "\n",
                            durability::until_power_off);
    // With a 32-bit time_t, a time past 2038 is refused here, before the cast could change it.
    if (!std::in_range<time_t>(time))
        return false;
    const timeval value{.tv_sec = static_cast<time_t>(time), .tv_usec = 0};
    return settimeofday(&value, nullptr) == 0;
}

} // namespace platform
