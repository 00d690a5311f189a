#include "browser/targets.h"

#include <arpa/inet.h>
#include <fcntl.h>

#include <algorithm>

#include "net/http_log.h"
#include "net/http_url.h"
#include "net/sockets.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/unix_socket.h"

namespace oskel {
namespace {

using platform::starts_with_nocase;

constexpr size_t max_target_length = 159;
constexpr std::string_view command_inputs[] = {"/etc/ipin", "/tmp/.oskel", "/tmp/.oskel0"};

bool may_reach(page_origin origin, std::string_view path) {
    return origin == page_origin::local || std::ranges::count(command_inputs, path) > 0;
}

bool send_on(const unique_fd& fd, std::string_view message) {
    if (!fd)
        return recv_error();
    do {
        const ssize_t count =
            TEMP_FAILURE_RETRY(send(fd.get(), message.data(), message.size(), MSG_NOSIGNAL));
        if (count < 0)
            return recv_error();
        message.remove_prefix(static_cast<size_t>(count));
    } while (!message.empty());
    return true;
}

bool sock_stream_send_msg(const sockaddr_in& address, std::string_view message) {
    unique_fd fd;
    return tcp_connect(fd, address) && send_on(fd, message);
}

bool sock_dgram_send_msg(const sockaddr_in& address, std::string_view message) {
    unique_fd fd;
    return udp_connect(fd, address) && send_on(fd, message);
}

// Local receivers are never waited for: the one that would have to make room may be this very program.
bool unix_stream_send_msg(std::string_view path, std::string_view message) {
    return send_on(platform::unix_connect(platform::phone_path(path), SOCK_STREAM | SOCK_NONBLOCK), message);
}

bool unix_dgram_send_msg(std::string_view path, std::string_view message) {
    return send_on(platform::unix_connect(platform::phone_path(path), SOCK_DGRAM | SOCK_NONBLOCK), message);
}

} // namespace

bool browser_send_msg(page_origin sender, std::string_view target, std::string_view message) {
    // No more than five letters of the kind count.
    const bool stream = starts_with_nocase(target, "STREA") || starts_with_nocase(target, "TCP");
    const bool datagram = starts_with_nocase(target, "DGRAM") || starts_with_nocase(target, "UDP");
    const auto url = httpcParseURL(platform::after(target, ':'));
    if (target.size() > max_target_length || !(stream || datagram) || !url)
        return recv_error(EINVAL);

    if (url->is_local()) {
        if (url->path.empty() || !may_reach(sender, url->path))
            return recv_error(url->path.empty() ? EINVAL : EACCES);
        return stream ? unix_stream_send_msg(url->path, message) : unix_dgram_send_msg(url->path, message);
    }

    sockaddr_in address = ipv4_address(INADDR_ANY, htons(url->port));
    if (sender != page_origin::local)
        return recv_error(EACCES);
    if (inet_pton(AF_INET, url->host.c_str(), &address.sin_addr) != 1)
        return recv_error(EINVAL);
    return stream ? sock_stream_send_msg(address, message) : sock_dgram_send_msg(address, message);
}

bool browser_write_file(page_origin writer, std::string_view path, std::string_view text) {
    if (!may_reach(writer, path))
        return recv_error(EACCES);
    const unique_fd fd(
        open(platform::phone_path(path).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return (fd && platform::write_all(fd.get(), text)) || recv_error();
}

} // namespace oskel
