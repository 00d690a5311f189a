// What the kernel knows of a running process, with all its threads, and the summing up of samples.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace bench {

using fractional_ms = std::chrono::duration<double, std::milli>;

double resident_mib(pid_t process);
// The highest resident memory since the start, or since the last reset.
double peak_resident_mib(pid_t process);
void reset_peak_resident(pid_t process);
// Of that, the memory of the process's own: neither its code nor the files that it maps.
double anonymous_mib(pid_t process);
fractional_ms cpu_time(pid_t process);
int open_descriptors(pid_t process);

// How often it has gone to sleep.
int wake_ups(pid_t process);

double median(std::vector<double> samples);

} // namespace bench
