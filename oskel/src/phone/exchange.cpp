#include "phone/exchange.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>

#include "net/http_url.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/unix_socket.h"

namespace oskel {
namespace {

constexpr size_t max_post_length = 254;
constexpr size_t reply_block_size = 1024;

std::nullopt_t post_failed(const char* complaint) {
    fputs(complaint, stderr);
    return std::nullopt;
}

bool connect_to_web_server(int fd) {
    const sockaddr_in server = platform::web_server_address({.sin_family = AF_INET,
                                                             .sin_port = htons(http_port),
                                                             .sin_addr = {htonl(INADDR_LOOPBACK)},
                                                             .sin_zero = {}});
    return connect(fd, platform::as_sockaddr(server), sizeof server) == 0;
}

} // namespace

bool send_whole(int fd, std::string_view request) {
    const ssize_t sent = TEMP_FAILURE_RETRY(send(fd, request.data(), request.size(), MSG_NOSIGNAL));
    return sent == std::ssize(request);
}

std::optional<std::string> receive_data(int fd, size_t limit) {
    std::string data(limit, '\0');
    size_t filled = 0;
    while (filled < limit) {
        const ssize_t count = TEMP_FAILURE_RETRY(read(fd, &data[filled], limit - filled));
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        filled += static_cast<size_t>(count);
    }
    data.resize(filled);
    return data;
}

std::optional<std::string> post_form(std::string_view path, std::string_view body) {
    const platform::unique_fd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        return post_failed("Create Socket error!\n");
    if (!connect_to_web_server(fd.get()))
        return post_failed("Connect error!\n");

    const std::string request =
        platform::format("POST %s HTTP/1.0\r\n"
                         "Content-type: application/x-www-form-urlencoded\r\n"
                         "Content-length: %zu\r\n\r\n%s\r\n\r\n",
                         std::string(path).c_str(), body.size(), std::string(body).c_str());
    if (request.size() > max_post_length || !send_whole(fd.get(), request))
        return post_failed("Write error!\n");

    // The server has dealt with the form only when it closes the connection.
    std::string reply = receive_data(fd.get(), reply_block_size).value_or("");
    while (!receive_data(fd.get(), reply_block_size).value_or("").empty()) {
    }
    return reply;
}

} // namespace oskel
