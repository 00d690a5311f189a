// A blocking HTTP/1.0 client: one request on one connection, and a body that ends with the connection.
//
// A request runs httpcInitRequest, httpcSendRequest, httpcGetResponse, then httpcRecvResponse to the end.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_form.h"
#include "net/http_socket.h"
#include "net/http_url.h"
#include "platform/clock.h"
#include "platform/owners.h"

namespace oskel {

constexpr int http_ok = 200;
constexpr std::string_view form_content_type = "application/x-www-form-urlencoded";

// A server other than the telephone's own web server must have sent the whole response within this time of
// the start of a request, its name's lookup and the redirects included, or the request fails.
constexpr platform::seconds foreign_response_time{10};

enum class http_method { get = 1, post = 2 };

struct httpc_response {
    int status = 0;
    std::string status_text;
    std::string content_type;
    int content_length = 0; // as announced; it does not limit the body
    bool parsed = false;    // the status line and the headers

    std::string buffer; // the last fill from the connection
    size_t read_offset = 0;
    bool end_of_data = false;
};

struct httpc {
    platform::unique_fd fd;
    std::string server_host; // stands for 127.0.0.1 in every URL
    uint16_t server_port = 0;

    // Each name once. The headers collected from a response go out with the next request.
    std::vector<httpc_var> variables;
    std::vector<httpc_var> headers;

    http_method method = http_method::get;
    http_url url;       // after redirects, the last one
    sockaddr_in peer{}; // the server that it led to, as the URL names it
    platform::instant deadline = no_deadline;
    bool redirected_by_stranger = false; // by a server other than the telephone's own web server
    std::string content_type;
    std::string form_body;

    httpc_response response;
    std::string error_text; // the system's text for the last failure
};

// Nothing without a host or a port.
std::optional<httpc> httpcOpenClient(std::string_view server_host, uint16_t server_port);
void httpcCloseClient(httpc& client);

// Keeps the variables, the headers and the content type. Fails for a URL that does not parse.
bool httpcInitRequest(httpc& client, http_method method, std::string_view url);

// The first value given for a name is the one that counts.
void httpcPushVar(httpc& client, std::string_view name, std::string_view value);
void httpcAddHeader(httpc& client, std::string_view name, std::string_view value);
std::optional<std::string_view> httpcGetVar(const httpc& client, std::string_view name);
std::optional<std::string_view> httpcGetHeader(const httpc& client, std::string_view name);
void httpcFreeVars(httpc& client);
void httpcFreeHeaders(httpc& client);

// An empty type sends no header.
void httpcSetContentType(httpc& client, std::string_view type);

// The number of bytes written. A form that does not fit fails before anything is sent.
std::optional<size_t> httpcSendRequest(httpc& client);

// The status, or 0 when it has been read already. Empties the variables and the headers. With `collect` it
// keeps the response's headers and follows redirects.
std::optional<int> httpcGetResponse(httpc& client, bool collect);

// The next piece of the body, valid until the next call. Empty at the end, which closes the connection.
std::optional<std::string_view> httpcRecvResponse(httpc& client, size_t maximum);

// Copies the next piece of the body instead. 0 at the end.
std::optional<size_t> httpcReadResponse(httpc& client, std::span<char> out);

// The unread part of the receive buffer, and all of it.
std::string_view httpcGetContent(const httpc& client);
std::string_view httpcProcessResponse(const httpc& client);

int httpcGetContentLength(const httpc& client);
std::string_view httpcGetContentType(const httpc& client);

} // namespace oskel
