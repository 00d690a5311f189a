// The codes of a star and two digits that the telephone handles itself.
#pragma once

#include <string_view>

namespace oskel {

enum class star_result { spoken, toggle_lock, unknown };

// Speaks an address by itself, and leaves the lock to the caller.
star_result handle_star_cmd(std::string_view code);

// Speaks the address that the setting holds. "@eth0_ip" stands for that of the LAN port, whichever it is.
void get_ip_addr(std::string_view key);

} // namespace oskel
