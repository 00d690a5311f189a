// Whole files, read and written. Paths are used as given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Nothing, with errno set, when the file cannot be read to its end.
std::optional<std::string> read_file(const std::string& path);

// Writes all of the data, through interruptions and short writes.
bool write_all(int fd, std::string_view data);

enum class durability { until_power_off, permanent };

// Puts a new file of mode 0600 in the place of the old one. Readers, and whoever comes after a crash, see the
// old file or the new one, never a mixture. Writers of one path must take turns.
bool replace_file(const std::string& path, std::string_view content, durability how);

} // namespace platform
