/*
 * Reads and writes whole files through plain descriptors, carrying on after interrupted calls. A
 * replacement is written to a draft beside the target and then renamed over it. For a permanent
 * one the draft is synced before the rename and the folder after it.
 */
#include "platform/files.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "platform/owners.h"

namespace platform {
namespace {

bool sync_folder_of(const std::string& path) {
    // "/etc/syscfg" gives "/etc/."; a path without a slash gives ".", because npos + 1 wraps to 0.
    const std::string folder = path.substr(0, path.rfind('/') + 1) + ".";
    const unique_fd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && fsync(fd.get()) == 0;
}

} // namespace

std::optional<std::string> read_file(const std::string& path) {
    const unique_fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return std::nullopt;

    std::string content;
    for (;;) {
        char block[4096];
        const ssize_t count = TEMP_FAILURE_RETRY(read(fd.get(), block, sizeof block));
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return content;
        content.append(block, static_cast<size_t>(count));
    }
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t count = TEMP_FAILURE_RETRY(write(fd, data.data(), data.size()));
        // Zero counts as failure too, or a descriptor that accepts nothing would keep the loop
        // spinning.
        if (count <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

bool replace_file(const std::string& path, std::string_view content, durability how) {
    const bool permanent = how == durability::permanent;
    const std::string draft = path + ".new";
    unlink(draft.c_str()); // left by a writer that was killed

    const unique_fd fd(open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    // The sync has to come before the rename: otherwise a power cut could leave the final name on
    // a file whose content was never stored.
    const bool written = fd && write_all(fd.get(), content) && (!permanent || fsync(fd.get()) == 0);
    if (!written || rename(draft.c_str(), path.c_str()) != 0) {
        unlink(draft.c_str());
        return false;
    }
    return !permanent || sync_folder_of(path);
}

} // namespace platform
