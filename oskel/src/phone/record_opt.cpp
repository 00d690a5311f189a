#include "phone/record_opt.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/syscfg.h"
#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

using platform::phone_path;

constexpr std::string_view registry_tool = "/sbin/registry";
constexpr std::string_view phonebook_file = "/tmp/phonebook";
constexpr std::string_view fast_dial_file = "/tmp/record";
constexpr size_t max_line_length = 80;
constexpr int records_per_write = 3;

// The file is the tool's last argument.
bool run_registry(std::vector<std::string> arguments, std::string_view file) {
    arguments.insert(arguments.begin(), "registry");
    arguments.push_back(phone_path(file));
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    errno = posix_spawn(&child, phone_path(registry_tool).c_str(), nullptr, nullptr, argv.data(), environ);
    if (errno != 0) {
        logsyserr(0);
        return false;
    }
    // SIGCHLD is ignored, so there is no exit status to be had: this only waits.
    TEMP_FAILURE_RETRY(waitpid(child, nullptr, 0));
    return true;
}

bool exists(std::string_view file) { return access(phone_path(file).c_str(), F_OK) == 0; }

} // namespace

bool get_phone_record() {
    return exists(phonebook_file) || run_registry({"-f", "-r", "phonebook"}, phonebook_file);
}

bool write_phone_record() { return run_registry({"-f", "-w", "phonebook"}, phonebook_file); }

bool write_call_record(call_record_type type) {
    static int incoming_count = 0;
    static int outgoing_count = 0;
    const bool outgoing = type == call_record_type::call_out;
    int& count = outgoing ? outgoing_count : incoming_count;
    const bool due = count == 0;
    count = (count + 1) % records_per_write;

    const std::string name = outgoing ? "call_out" : "call_in";
    return !due || run_registry({"-f", "-w", name}, "/tmp/" + name);
}

std::optional<std::string> get_memdial_number(std::string_view name) {
    if (!exists(fast_dial_file))
        run_registry({"fastdial"}, fast_dial_file);
    const auto records = platform::read_file(phone_path(fast_dial_file));
    if (!records) {
        logsyserr(0);
        return std::nullopt;
    }

    constexpr std::string_view separators = " \t=";
    for (auto line : platform::split(*records, '\n')) {
        line = platform::trim(platform::before(line.substr(0, max_line_length), '#'));
        const size_t name_end = line.find_first_of(separators);
        if (!line.empty() && line.substr(0, name_end) == name)
            return std::string(platform::tail(line, line.find_first_not_of(separators, name_end)));
    }
    return std::nullopt;
}

std::optional<std::string> get_memorydial_record(std::string_view key) { return platform::getsyscfg(key); }

bool write_memorydial_record(std::string_view key, std::string_view value) {
    return platform::setsyscfg(key, value);
}

bool save_volume_and_gray(int speaker, int handset, int ring, int gray, int headset) {
    const auto store = [](const char* key, int value) {
        return platform::setsyscfg(key, std::to_string(value));
    };
    return store("speaker", speaker) && store("handset", handset) && store("ring", ring) &&
           store("gray", gray) && store("HEADSET_VOL", headset) && platform::syscfg_save();
}

} // namespace oskel
