#include "net/httpc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/http_log.h"
#include "net/http_response.h"
#include "net/http_socket.h"
#include "net/name_lookup.h"
#include "net/sockets.h"
#include "platform/text.h"

namespace oskel {
namespace {

constexpr size_t form_body_size = 256;
constexpr size_t max_content_type_length = 63;
constexpr int max_redirects = 8;

std::optional<std::string_view> find_value(const std::vector<httpc_var>& list, std::string_view name) {
    const auto found = std::ranges::find(list, name, &httpc_var::name);
    if (found == list.end())
        return std::nullopt;
    return found->value;
}

void add_value(std::vector<httpc_var>& list, std::string_view name, std::string_view value) {
    if (!find_value(list, name))
        list.push_back({std::string(name), std::string(value)});
}

std::nullopt_t give_up(httpc& client, int error = errno) {
    recv_error(error);
    client.error_text = strerror(error);
    client.fd.reset();
    return std::nullopt;
}

// 127.0.0.1 port 80, wherever PHONE_HTTP_PORT puts it on a desk. Any other server is a stranger that may
// stall.
bool is_local_web_server(const sockaddr_in& named) {
    return ntohl(named.sin_addr.s_addr) == INADDR_LOOPBACK && ntohs(named.sin_port) == http_port;
}

// The time of a server elsewhere runs from the start of its name's lookup.
bool _http_net_connect(httpc& client) {
    const bool own_server = client.url.host == local_host;
    client.peer.sin_port = htons(own_server ? client.server_port : client.url.port);
    const platform::instant deadline =
        client.deadline == no_deadline ? platform::now() + foreign_response_time : client.deadline;
    if (!lookup_host(own_server ? client.server_host : client.url.host, client.peer, deadline))
        return recv_error(EHOSTUNREACH);
    if (!is_local_web_server(client.peer))
        client.deadline = deadline;
    client.fd = _tcp_connect2(client.peer, client.deadline);
    return static_cast<bool>(client.fd);
}

bool encode_form(httpc& client) {
    return std::ranges::all_of(client.variables, [&](const httpc_var& variable) {
        return _encode_contents(variable.name, variable.value, client.form_body, form_body_size);
    });
}

// A GET takes the form into its query.
std::string take_request_line(httpc& client) {
    std::string target = url_escape_controls(client.url.path);
    if (client.method == http_method::post)
        return platform::format("POST %s HTTP/1.0\r\n", target.c_str());
    if (!client.form_body.empty())
        target += (target.find('?') == std::string::npos ? "?" : "&") + std::exchange(client.form_body, {});
    return platform::format("GET %s HTTP/1.0\r\n", target.c_str());
}

// Each piece goes out with a write of its own.
std::vector<std::string> request_pieces(httpc& client) {
    std::vector<std::string> pieces{take_request_line(client), "Accept: */*\r\n",
                                    "Accept-Language: zh-cn\r\n"};
    if (!client.content_type.empty())
        pieces.push_back(platform::format("Content-type: %s\r\n", client.content_type.c_str()));
    pieces.push_back(platform::format("Content-Length: %zu\r\n", client.form_body.size()));
    pieces.push_back(platform::format("Host: %s\r\n", client.server_host.c_str()));
    for (const httpc_var& header : client.headers)
        pieces.push_back(platform::format("%s: %s\r\n", header.name.c_str(), header.value.c_str()));
    pieces.emplace_back("\r\n");
    if (!client.form_body.empty())
        pieces.push_back(client.form_body);
    return pieces;
}

bool is_redirect(int status) { return status == 301 || status == 302 || status == 304; }

bool send_again(httpc& client, std::string_view location) {
    auto url = httpcParseURL(location);
    if (!url)
        return false;
    client.redirected_by_stranger = client.redirected_by_stranger || !is_local_web_server(client.peer);
    client.url = std::move(*url);
    client.response = {};
    return httpcSendRequest(client).has_value();
}

} // namespace

std::optional<httpc> httpcOpenClient(std::string_view server_host, uint16_t server_port) {
    if (server_host.empty() || server_port == 0)
        return std::nullopt;
    httpc client;
    client.server_host = server_host;
    client.server_port = server_port;
    return client;
}

void httpcCloseClient(httpc& client) {
    if (client.fd)
        _http_net_write(client.fd.get(), "0");
    client.fd.reset();
    httpcFreeVars(client);
    httpcFreeHeaders(client);
}

bool httpcInitRequest(httpc& client, http_method method, std::string_view url) {
    const auto parsed = httpcParseURL(url);
    client.method = method;
    client.url = parsed.value_or(http_url{});
    client.form_body.clear();
    client.response = {};
    client.error_text.clear();
    client.deadline = no_deadline;
    client.redirected_by_stranger = false;
    return parsed.has_value();
}

void httpcPushVar(httpc& client, std::string_view name, std::string_view value) {
    add_value(client.variables, name, value);
}

void httpcAddHeader(httpc& client, std::string_view name, std::string_view value) {
    add_value(client.headers, name, value);
}

std::optional<std::string_view> httpcGetVar(const httpc& client, std::string_view name) {
    return find_value(client.variables, name);
}

std::optional<std::string_view> httpcGetHeader(const httpc& client, std::string_view name) {
    return find_value(client.headers, name);
}

void httpcFreeVars(httpc& client) { client.variables.clear(); }

void httpcFreeHeaders(httpc& client) { client.headers.clear(); }

void httpcSetContentType(httpc& client, std::string_view type) {
    client.content_type = platform::cut(type, max_content_type_length);
}

std::optional<size_t> httpcSendRequest(httpc& client) {
    client.fd.reset();
    if (!encode_form(client) || !_http_net_connect(client))
        return give_up(client);

    const std::vector<std::string> pieces = request_pieces(client);
    fprintf(stderr, "write(%d, (%s), %zu)\n", client.fd.get(), pieces.front().c_str(), pieces.front().size());
    size_t written = 0;
    for (const std::string& piece : pieces) {
        if (!_http_net_write(client.fd.get(), piece, client.deadline))
            return give_up(client);
        written += piece.size();
    }
    return written;
}

std::optional<int> httpcGetResponse(httpc& client, bool collect) {
    if (client.response.parsed)
        return 0;
    for (int redirects = 0; redirects <= max_redirects; ++redirects) {
        httpcFreeVars(client);
        httpcFreeHeaders(client);
        if (!httpc_read_head(client, collect))
            return give_up(client);
        if (!is_redirect(client.response.status))
            return client.response.status;

        const auto location = httpcGetHeader(client, "Location");
        if (!location) {
            recv_error(EPROTO);
            return client.response.status;
        }
        if (redirects < max_redirects && !send_again(client, *location))
            return give_up(client);
    }
    return give_up(client, ELOOP);
}

} // namespace oskel
