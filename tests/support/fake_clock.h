// Stops time for the whole test process, libraries included, so that no test waits out a timer.
#pragma once

#include "platform/clock.h"

namespace support {

// While one exists, both clocks stand still and a sleep moves them instead of waiting. Time-outs that the
// kernel measures (poll, select) stay real.
class fake_clock {
public:
    static constexpr int64_t start_wall_time = 1'700'000'000; // Tue, 14 Nov 2023 22:13:20 GMT

    fake_clock();
    ~fake_clock();
    fake_clock(const fake_clock&) = delete;

    void advance(std::chrono::nanoseconds time);
    void step_wall_clock(platform::seconds time);
    platform::milliseconds elapsed() const;
};

// The machine's monotonic clock, whether or not time is stopped.
platform::instant real_now();
void real_sleep(platform::milliseconds time);

} // namespace support
