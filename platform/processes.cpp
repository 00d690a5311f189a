/*
 * Walks the process folders under /proc and signals those whose command matches the name.
 */
#include "platform/processes.h"

#include <dirent.h>

#include <csignal>

#include "platform/files.h"
#include "platform/owners.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace platform {
namespace {

// Not closedir itself: a template argument cannot carry its attributes.
void close_folder(DIR* folder) { closedir(folder); }

// Arguments end in null bytes, so "/usr/sbin/httpd\0-p\0" gives "httpd"; without a slash, npos + 1
// wraps to 0 and the whole word stays.
std::string_view command_name(std::string_view command_line) {
    const std::string_view first_word = before(command_line, '\0');
    return tail(first_word, first_word.rfind('/') + 1);
}

} // namespace

bool killall(std::string_view name, int signal) {
    const std::string proc = phone_path("/proc");
    const c_owner<DIR, close_folder> folder(opendir(proc.c_str()));
    if (!folder)
        return false;

    while (const dirent* entry = readdir(folder.get())) {
        const pid_t pid = to_int(entry->d_name);
        // kill() takes 0 and negative numbers as process groups, so these must not reach it.
        if (pid <= 0)
            continue;
        // A process may end after it was listed; its file can then no longer be read and it is
        // passed over.
        const auto command_line = read_file(format("%s/%s/cmdline", proc.c_str(), entry->d_name));
        if (command_line && command_name(*command_line) == name)
            kill(pid, signal);
    }
    return true;
}

} // namespace platform
