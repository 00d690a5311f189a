// URLs as the menu pages write them, where a missing host means the telephone's own web server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace oskel {

constexpr size_t max_url_length = 127;
constexpr const char* local_host = "127.0.0.1";
constexpr uint16_t http_port = 80;

struct http_url {
    std::string host = local_host;
    uint16_t port = http_port;
    std::string path; // with its query

    bool is_local() const { return host == local_host && port == http_port; }
    bool operator==(const http_url&) const = default;
};

// Takes "/path", "file", "host/path" and "host:port/path", the last three also behind "http://". Nothing,
// with errno set, for a URL that is too long or a number that is no port.
std::optional<http_url> _http_parse_url(std::string_view url);

// The same, and logs a failure.
std::optional<http_url> httpcParseURL(std::string_view url);

} // namespace oskel
