#include "browser/targets.h"

#include <arpa/inet.h>
#include <fcntl.h>

#include <string>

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
constexpr std::string_view command_input = "/etc/ipin";
constexpr std::string_view dialled_characters = "0123456789*#+";

// "D" and a number, alone on its line: the application dial, and nothing that the agent's link would read
// as another report.
bool is_dial_request(std::string_view text) {
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    return text.size() > 1 && text.front() == 'D' &&
           text.find_first_not_of(dialled_characters, 1) == std::string_view::npos;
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

bool browser_send_msg(page_sender sender, std::string_view target, std::string_view message) {
    // No more than five letters of the kind count.
    const bool stream = starts_with_nocase(target, "STREA") || starts_with_nocase(target, "TCP");
    const bool datagram = starts_with_nocase(target, "DGRAM") || starts_with_nocase(target, "UDP");
    const auto url = httpcParseURL(platform::after(target, ':'));
    if (target.size() > max_target_length || !(stream || datagram) || !url)
        return recv_error(EINVAL);

    if (sender.origin != page_origin::local)
        return recv_error(EACCES);
    if (url->is_local()) {
        if (url->path.empty())
            return recv_error(EINVAL);
        return stream ? unix_stream_send_msg(url->path, message) : unix_dgram_send_msg(url->path, message);
    }

    sockaddr_in address = ipv4_address(INADDR_ANY, htons(url->port));
    if (inet_pton(AF_INET, url->host.c_str(), &address.sin_addr) != 1)
        return recv_error(EINVAL);
    return stream ? sock_stream_send_msg(address, message) : sock_dgram_send_msg(address, message);
}

// A page from elsewhere has its dial request end the line, so that nothing written after it joins it.
bool browser_write_file(page_sender writer, std::string_view path, std::string_view text) {
    std::string written(text);
    if (writer.origin != page_origin::local) {
        if (!writer.on_users_key || path != command_input || !is_dial_request(text))
            return recv_error(EACCES);
        if (!written.ends_with('\n'))
            written += '\n';
    }
    const unique_fd fd(
        open(platform::phone_path(path).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return (fd && platform::write_all(fd.get(), written)) || recv_error();
}

} // namespace oskel
