/*
 * Applies PHONE_ROOT and PHONE_HTTP_PORT to paths and addresses, reading the environment anew on
 * each call, so that a change takes effect at once.
 */
#include "platform/paths.h"

#include <cstdlib>

#include "platform/text.h"

namespace platform {
namespace {

constexpr uint16_t local_web_port = 80;

std::string_view phone_root() { return or_empty(getenv("PHONE_ROOT")); }

} // namespace

bool has_phone_root() { return !phone_root().empty(); }

std::string phone_path(std::string_view path) {
    return std::string(path.starts_with('/') ? phone_root() : "").append(path);
}

sockaddr_in web_server_address(sockaddr_in named) {
    const int port = to_int(or_empty(getenv("PHONE_HTTP_PORT")));
    const bool is_local =
        ntohl(named.sin_addr.s_addr) == INADDR_LOOPBACK && ntohs(named.sin_port) == local_web_port;
    // A port outside 1 to 65535 is ignored and the address stays as named.
    if (is_local && port > 0 && port <= UINT16_MAX)
        named.sin_port = htons(static_cast<uint16_t>(port));
    return named;
}

} // namespace platform
