// Other processes, found by name.
#pragma once

#include <string_view>

namespace platform {

// Signals every process whose first command word, without its folder, is `name`. Under PHONE_ROOT only the
// processes listed in that root's /proc are seen. False, with errno set, when the list cannot be read.
bool killall(std::string_view name, int signal);

} // namespace platform
