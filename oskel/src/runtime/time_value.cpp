/*
 * Calculates with timeval by turning it into a single count of microseconds and splitting the
 * result again.
 */
#include "runtime/time_value.h"

#include <algorithm>

namespace oskel {

timeval to_timeval(std::chrono::microseconds time) {
    // floor rounds down below zero too: -1.5 s becomes -2 s and 500000 microseconds.
    const auto whole = std::chrono::floor<std::chrono::seconds>(time);
    return {.tv_sec = static_cast<time_t>(whole.count()),
            .tv_usec = static_cast<suseconds_t>((time - whole).count())};
}

std::chrono::microseconds to_duration(timeval time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
}

int tvcmp(timeval a, timeval b) {
    const auto difference = (to_duration(a) - to_duration(b)).count();
    // Reduced to its sign, because the 64-bit difference may not fit an int.
    return (difference > 0) - (difference < 0);
}

timeval tvsub(timeval a, timeval b) { return to_timeval(to_duration(a) - to_duration(b)); }

void timeval_sub(timeval& time, long seconds, long microseconds) {
    const auto left = to_duration(time) - to_duration({seconds, microseconds});
    time = to_timeval(std::max(left, std::chrono::microseconds(0)));
}

void timeval_div(timeval& time, int divisor) {
    // The fraction is dropped: 1 s divided by 3 is 333333 microseconds.
    if (divisor != 0)
        time = to_timeval(to_duration(time) / divisor);
}

} // namespace oskel
