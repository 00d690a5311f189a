// The two clocks. Anything that waits or expires uses the monotonic one, because the wall clock is stepped.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// 64 bits wide on every processor: these do not wrap in a telephone's life.
using instant = std::chrono::steady_clock::time_point;
using std::chrono::milliseconds;
using std::chrono::seconds;

instant now();

// The time to a deadline as a poll time-out: rounded up, 0 once it has passed, and never overflowing.
int timeout_until(instant deadline);

// Blocks the whole program.
void sleep_for(milliseconds time);

// Seconds since 1970, for what people read: call records, dates and the clock on the screen.
int64_t wall_time();

// Steps the wall clock. Under PHONE_ROOT the time is only recorded, in /tmp/clock.set.
bool set_wall_time(int64_t time);

} // namespace platform
