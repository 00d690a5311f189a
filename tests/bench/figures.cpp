#include "figures.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/text.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr double kib_per_mib = 1024;

fs::path entry_of(pid_t process) { return fs::path("/proc") / std::to_string(process); }

int number_in(const fs::path& file, const std::string& name) {
    const std::string text = platform::read_file(file).value();
    return platform::to_int(platform::after(text.substr(text.find('\n' + name + ':')), ':'));
}

} // namespace

// The figure in "status" is only an estimate.
double resident_mib(pid_t process) {
    return number_in(entry_of(process) / "smaps_rollup", "Rss") / kib_per_mib;
}

double peak_resident_mib(pid_t process) {
    return number_in(entry_of(process) / "status", "VmHWM") / kib_per_mib;
}

void reset_peak_resident(pid_t process) {
    std::ofstream clear(entry_of(process) / "clear_refs");
    if (!(clear << "5" << std::flush))
        throw std::runtime_error("the peak of the resident memory cannot be reset");
}

double anonymous_mib(pid_t process) {
    return number_in(entry_of(process) / "smaps_rollup", "Anonymous") / kib_per_mib;
}

fractional_ms cpu_time(pid_t process) {
    clockid_t clock = 0;
    timespec used{};
    if (clock_getcpuclockid(process, &clock) != 0 || clock_gettime(clock, &used) != 0)
        throw std::runtime_error("the process has gone");
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

int open_descriptors(pid_t process) {
    return static_cast<int>(std::distance(fs::directory_iterator(entry_of(process) / "fd"), {}));
}

int wake_ups(pid_t process) {
    int count = 0;
    for (const auto& thread : fs::directory_iterator(entry_of(process) / "task"))
        count += number_in(thread.path() / "status", "voluntary_ctxt_switches");
    return count;
}

double median(std::vector<double> samples) {
    std::ranges::sort(samples);
    return (samples.at(samples.size() / 2) + samples.at((samples.size() - 1) / 2)) / 2;
}

} // namespace bench
