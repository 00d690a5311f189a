#include "app/relay_selection.h"

#include <cerrno>

#include "core/address.h"
#include "core/log.h"
#include "platform/text.h"

namespace quorin {
namespace {

constexpr int attempts_per_server = 5;

// Takes entries off the list up to one whose host resolves. Nothing once the list is used up.
std::optional<sockaddr_in> get_next_relay_server_addr(std::string_view& list, uint16_t default_port) {
    while (!list.empty()) {
        const host_port entry = split_host_port(platform::before(list, ','), default_port);
        list = platform::after(list, ',');
        if (const auto address = system_lookup(entry.host))
            return make_sockaddr_in(*address, entry.port);
        LOG("\t\tcannot relove relay server name\n");
    }
    return std::nullopt;
}

} // namespace

std::optional<relay> select_relay_server(std::string_view list, uint16_t default_port,
                                         relay_options options) {
    LOG("\t\t\x1b[1;31muse relay server\n\x1b[m");
    while (const auto server = get_next_relay_server_addr(list, default_port)) {
        LOG("\n\ttrying relay server: %s:%d\n", dotted(server->sin_addr).c_str(), ntohs(server->sin_port));
        options.server = *server;
        options.offer_no_login = false;
        for (int attempt = 0; attempt < attempts_per_server; ++attempt) {
            auto tunnel = relay_socket(AF_INET, SOCK_DGRAM, 0);
            if (!tunnel) {
                LOG("\t\tcannot create relay socket\n");
                return std::nullopt;
            }
            if (relay_setopt(*tunnel, options) && relay_bind(*tunnel, make_sockaddr_in({INADDR_ANY}, 0)))
                return tunnel;
            if (relay_get_last_error(*tunnel) == ETIMEDOUT)
                break;
            // Without a user, a server that holds us to the methods of our greeting would never let us in.
            if (relay_get_last_error(*tunnel) == EACCES && !options.user)
                options.offer_no_login = true;
        }
    }
    LOG("\t\tcannot bind relay socket!\n");
    exit(-1);
}

} // namespace quorin
