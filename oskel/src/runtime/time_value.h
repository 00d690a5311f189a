// Arithmetic on the C library's time values.
#pragma once

#include <sys/time.h>

#include <chrono>

namespace oskel {

timeval to_timeval(std::chrono::microseconds time);
std::chrono::microseconds to_duration(timeval time);

// 1 when a is later, -1 when b is, else 0.
int tvcmp(timeval a, timeval b);

// a - b; the microseconds of the result are never negative.
timeval tvsub(timeval a, timeval b);

// Stops at 0.
void timeval_sub(timeval& time, long seconds, long microseconds);

// Dividing by 0 changes nothing.
void timeval_div(timeval& time, int divisor);

} // namespace oskel
