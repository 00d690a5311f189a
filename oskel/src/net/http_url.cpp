#include "net/http_url.h"

#include "net/http_log.h"
#include "platform/text.h"

namespace oskel {

using platform::after;
using platform::before;

std::optional<http_url> _http_parse_url(std::string_view url) {
    constexpr std::string_view scheme = "http://";
    if (url.size() > max_url_length) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    if (url.starts_with(scheme))
        url.remove_prefix(scheme.size());

    // A slash or a colon in the query says nothing about the host.
    const std::string_view address = before(url, '?');
    if (url.starts_with('/') || address.find_first_of(":/") == std::string_view::npos)
        return http_url{.path = std::string(url)};

    const std::string_view server = before(address, '/');
    const int port =
        server.find(':') == std::string_view::npos ? http_port : platform::to_int(after(server, ':'));
    if (port <= 0 || port > UINT16_MAX) {
        errno = EINVAL;
        return std::nullopt;
    }
    return http_url{std::string(before(server, ':')), static_cast<uint16_t>(port),
                    std::string(url.substr(server.size()))};
}

std::optional<http_url> httpcParseURL(std::string_view url) {
    auto parsed = _http_parse_url(url);
    if (!parsed)
        recv_error();
    return parsed;
}

} // namespace oskel
