#include "core/address.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>

#include "platform/text.h"

namespace quorin {

host_port split_host_port(std::string_view text, uint16_t default_port) {
    const std::string_view host = platform::before(text, ':');
    const bool has_port = host.size() < text.size();
    return {std::string(host),
            has_port ? static_cast<uint16_t>(platform::to_int(platform::after(text, ':'))) : default_port};
}

std::optional<in_addr> parse_dotted(std::string_view text) {
    in_addr address{};
    if (inet_pton(AF_INET, std::string(text).c_str(), &address) != 1)
        return std::nullopt;
    return address;
}

std::optional<sockaddr_in> parse_sockaddr_in(std::string_view text, uint16_t default_port) {
    const host_port parts = split_host_port(text, default_port);
    if (const auto address = parse_dotted(parts.host))
        return make_sockaddr_in(*address, parts.port);
    return std::nullopt;
}

std::optional<in_addr> system_lookup(std::string_view host) {
    const hostent* found = gethostbyname(std::string(host).c_str());
    if (!found || !found->h_addr_list[0])
        return std::nullopt;
    in_addr address{};
    memcpy(&address, found->h_addr_list[0], sizeof address);
    return address;
}

sockaddr_in make_sockaddr_in(in_addr address, uint16_t port) {
    return {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = address, .sin_zero = {}};
}

std::string dotted(in_addr address) {
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &address, text, sizeof text);
}

} // namespace quorin
