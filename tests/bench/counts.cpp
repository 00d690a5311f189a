#include "counts.h"

#include <csignal>
#include <filesystem>
#include <sstream>

#include "platform/files.h"
#include "platform/text.h"
#include "support/child.h"
#include "support/scratch.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

bool is_traced(pid_t process) {
    for (const auto& thread : fs::directory_iterator(fs::path("/proc") / std::to_string(process) / "task")) {
        const std::string status = platform::read_file(thread.path() / "status").value_or("");
        const size_t at = status.find("TracerPid:");
        if (at == std::string::npos || platform::to_int(platform::after(status.substr(at), ':')) == 0)
            return false;
    }
    return true;
}

// strace's summary: a row per call, its count in the fourth column and its name in the last.
std::map<std::string, double> read_summary(const std::string& text) {
    std::map<std::string, double> counts;
    std::istringstream rows(text);
    for (std::string row; std::getline(rows, row);) {
        std::vector<std::string> columns;
        std::istringstream words(row);
        for (std::string word; words >> word;)
            columns.push_back(word);
        if (columns.size() >= 5 && isdigit(static_cast<unsigned char>(columns[0][0])))
            counts[columns.back()] = platform::to_int(columns[3]);
    }
    return counts;
}

void run_callgrind_control(const std::string& command, pid_t process) {
    support::child control({"callgrind_control", command, std::to_string(process)});
    if (control.wait() != 0)
        throw std::runtime_error("callgrind_control " + command + " failed: " + control.output());
}

} // namespace

std::map<std::string, double> system_calls_during(pid_t process, const std::function<void()>& work) {
    const support::scratch_folder folder;
    const std::string summary = folder.path("/summary");
    support::child tracer({"strace", "-f", "-c", "-o", summary, "-p", std::to_string(process)});
    if (!support::eventually([&] { return is_traced(process); }))
        throw std::runtime_error("strace does not attach: " + tracer.output());
    work();
    ::kill(tracer.pid(), SIGINT);
    if (!tracer.wait())
        throw std::runtime_error("strace does not end");
    return read_summary(platform::read_file(summary).value_or(""));
}

std::vector<std::string> callgrind_tool(const std::string& profile) {
    return {"valgrind", "--tool=callgrind", "--instr-atstart=no", "--callgrind-out-file=" + profile};
}

double instructions_during(pid_t process, const std::string& profile, const std::function<void()>& work) {
    const std::string dump = profile + ".1";
    fs::remove(dump);
    run_callgrind_control("--instr=on", process);
    work();
    run_callgrind_control("--dump", process);
    const std::string text = platform::read_file(dump).value_or("");
    const size_t at = text.find("\nsummary:");
    if (at == std::string::npos)
        throw std::runtime_error("callgrind has written no summary in " + dump);
    const double count = std::stod(std::string(platform::after(text.substr(at + 1), ':')));
    if (count <= 0)
        throw std::runtime_error("callgrind has counted no instructions in " + dump);
    return count;
}

} // namespace bench
