// Where things are. On a telephone the built-in paths and ports hold as they are; elsewhere PHONE_ROOT and
// PHONE_HTTP_PORT move them, so that several telephones run side by side on one machine.
#pragma once

#include <netinet/in.h>

#include <string>
#include <string_view>

namespace platform {

// True when PHONE_ROOT is set: this is not a telephone.
bool has_phone_root();

// The real place of a built-in path, or of one that a menu page names. Paths from the command line and from
// the settings are used as given and do not come here.
std::string phone_path(std::string_view path);

// The address to connect to for the web server that a URL names.
sockaddr_in web_server_address(sockaddr_in named);

} // namespace platform
