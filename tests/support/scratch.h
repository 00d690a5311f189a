// Folders that a test may fill, gone when it ends.
#pragma once

#include <string>
#include <string_view>

namespace support {

class scratch_folder {
public:
    scratch_folder();
    ~scratch_folder();
    scratch_folder(const scratch_folder&) = delete;

    // `inside` begins with a slash.
    std::string path(std::string_view inside = "") const { return path_ + std::string(inside); }

    // Makes the folders on the way, too.
    void write(std::string_view inside, std::string_view content) const;

    // Empty for a missing file.
    std::string read(std::string_view inside) const;

private:
    std::string path_;
};

// A scratch folder with a telephone's top folders, set as this process's PHONE_ROOT.
struct scratch_root : scratch_folder {
    scratch_root();
};

// A file of the checkout, and a program of this build.
std::string source_path(std::string_view relative);
std::string program_path(std::string_view name);

} // namespace support
