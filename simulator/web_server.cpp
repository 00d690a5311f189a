#include "simulator/web_server.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/unix_socket.h"

namespace phonesim {
namespace {

constexpr size_t max_body_size = 4096;

std::string form_decode(std::string_view text) {
    std::string decoded = platform::replace_all(text, "+", " ");
    decoded.resize(MHD_http_unescape(decoded.data()));
    return decoded;
}

form parse_form(std::string_view text) {
    form fields;
    for (const auto pair : platform::split(text, '&'))
        fields[form_decode(platform::before(pair, '='))] = form_decode(platform::after(pair, '='));
    return fields;
}

std::optional<std::string> read_page_file(const std::string& path) {
    if (!path.starts_with('/') || path.find("..") != std::string::npos)
        return std::nullopt;
    return platform::read_file(platform::phone_path("/www" + path));
}

} // namespace

web_server::web_server(panel& out) : panel_(out) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    daemon_.reset(MHD_start_daemon(MHD_USE_EPOLL, 0, nullptr, nullptr, on_data, this,    //
                                   MHD_OPTION_SOCK_ADDR, platform::as_sockaddr(address), //
                                   MHD_OPTION_URI_LOG_CALLBACK, on_target, this,         //
                                   MHD_OPTION_NOTIFY_COMPLETED, on_end, this, MHD_OPTION_END));
    if (!daemon_)
        fail("web server");
}

uint16_t web_server::port() const {
    return MHD_get_daemon_info(daemon_.get(), MHD_DAEMON_INFO_BIND_PORT)->port;
}

void web_server::serve(wait_list& next) {
    MHD_run(daemon_.get());
    next.watch(MHD_get_daemon_info(daemon_.get(), MHD_DAEMON_INFO_EPOLL_FD)->epoll_fd);
    if (MHD_UNSIGNED_LONG_LONG time = 0; MHD_get_timeout(daemon_.get(), &time) == MHD_YES)
        next.wake_at(platform::now() + platform::milliseconds(time));
}

// The only place where the library shows the target before it has decoded it.
void* web_server::on_target(void* server, const char* target, MHD_Connection* client) {
    static_cast<web_server*>(server)->requests_[client] = {std::string(platform::or_empty(target))};
    return nullptr;
}

// Called for the headers, for each piece of the body, and once more without data.
MHD_Result web_server::on_data(void* server, MHD_Connection* client, const char* path, const char* method,
                               const char*, const char* data, size_t* size, void**) {
    auto& self = *static_cast<web_server*>(server);
    request& asked = self.requests_[client];
    if (!std::exchange(asked.has_begun, true))
        return MHD_YES;
    if (*size == 0)
        return self.answer(client, method, path);
    asked.body.append(data, std::exchange(*size, 0));
    return asked.body.size() <= max_body_size ? MHD_YES : MHD_NO;
}

void web_server::on_end(void* server, MHD_Connection* client, void**, MHD_RequestTerminationCode) {
    static_cast<web_server*>(server)->requests_.erase(client);
}

MHD_Result web_server::answer(MHD_Connection* client, const std::string& method, const std::string& path) {
    const request& asked = requests_[client];
    const bool is_post = method == MHD_HTTP_METHOD_POST;
    panel_.report("http", method + ' ' + asked.target + (is_post ? ' ' + asked.body : ""));

    std::optional<std::string> page = read_page_file(path);
    if (!page)
        page = pages_.answer(path, parse_form(is_post ? asked.body : platform::after(asked.target, '?')));

    std::string body = page.value_or("");
    const platform::c_owner<MHD_Response, MHD_destroy_response> response(
        MHD_create_response_from_buffer(body.size(), body.data(), MHD_RESPMEM_MUST_COPY));
    MHD_add_response_header(response.get(), MHD_HTTP_HEADER_CONTENT_TYPE, "text/xml");
    return MHD_queue_response(client, page ? MHD_HTTP_OK : MHD_HTTP_NOT_FOUND, response.get());
}

} // namespace phonesim
