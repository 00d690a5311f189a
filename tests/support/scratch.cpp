/*
 * Makes a uniquely named folder under /tmp, reads and writes files in it by plain path
 * concatenation, and removes it with the object. The other functions build paths from directories
 * fixed at compile time.
 */
#include "support/scratch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/files.h"

namespace support {

// Not under TMPDIR: the sockets in the folder need short paths.
scratch_folder::scratch_folder() : path_("/tmp/phone-test.XXXXXX") {
    // mkdtemp() replaces the X's inside path_ itself, which from then on holds the real name.
    if (!mkdtemp(path_.data()))
        throw std::system_error(errno, std::generic_category(), path_);
}

scratch_folder::~scratch_folder() {
    std::error_code ignored;
    // The error_code overload reports failures without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ignored);
}

void scratch_folder::write(std::string_view inside, std::string_view content) const {
    const std::filesystem::path file = path(inside);
    std::filesystem::create_directories(file.parent_path());
    // Replaces an existing file's content.
    std::ofstream(file, std::ios::binary) << content;
}

std::string scratch_folder::read(std::string_view inside) const {
    return platform::read_file(path(inside)).value_or("");
}

scratch_root::scratch_root() {
    for (const char* folder : {"/dev", "/etc", "/proc", "/tmp"})
        std::filesystem::create_directory(path(folder));
    // Overwrites an earlier value; children started afterwards inherit it.
    setenv("PHONE_ROOT", path().c_str(), 1);
}

std::string source_path(std::string_view relative) { return PHONE_SOURCE_DIR "/" + std::string(relative); }

std::string program_path(std::string_view name) { return PHONE_PROGRAM_DIR "/" + std::string(name); }

} // namespace support
