// What strace and callgrind count of a running process while the driver makes it work.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

// By name, of the process and all its threads, while `work` runs; "total" is their sum.
std::map<std::string, double> system_calls_during(pid_t process, const std::function<void()>& work);

// A program started under this runs until it is given work.
std::vector<std::string> callgrind_tool(const std::string& profile);

// The user instructions of a program that runs under callgrind_tool, while `work` runs. They are also left in
// the profile, for callgrind_annotate.
double instructions_during(pid_t process, const std::string& profile, const std::function<void()>& work);

} // namespace bench
