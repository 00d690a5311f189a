#include "net/http_response.h"

#include "net/http_log.h"
#include "net/http_socket.h"
#include "platform/text.h"

namespace oskel {
namespace {

using platform::after;
using platform::before;
using platform::cut;
using platform::equals_nocase;

constexpr size_t receive_buffer_size = 1024;
constexpr size_t max_line_length = 512;
constexpr size_t max_head_size = 16 * 1024;
constexpr size_t max_status_text_length = 127;
constexpr size_t max_content_type_length = 63;

// Fills the buffer from its start, until it is full or the data ends.
bool _httpc_recv(httpc& client) {
    httpc_response& response = client.response;
    response.buffer.clear();
    response.read_offset = 0;
    while (response.buffer.size() < receive_buffer_size && !response.end_of_data) {
        char block[receive_buffer_size];
        const auto count =
            _httpc_net_read(client.fd.get(), {block, sizeof block - response.buffer.size()}, client.deadline);
        if (!count)
            return recv_error();
        response.buffer.append(block, *count);
        response.end_of_data = *count == 0;
    }
    return true;
}

// Drops carriage returns and whatever exceeds the length of a line. Empty at the end of the data. `allowance`
// is what the head may still take, so that a server cannot go on for ever.
std::optional<std::string> read_line(httpc& client, size_t& allowance) {
    std::string line;
    while (allowance > 0) {
        --allowance;
        const auto byte = httpcRecvResponse(client, 1);
        if (!byte)
            return std::nullopt;
        if (byte->empty() || *byte == "\n")
            return line;
        if (*byte != "\r" && line.size() < max_line_length)
            line += *byte;
    }
    errno = EMSGSIZE;
    return std::nullopt;
}

bool parse_status_line(httpc_response& response, std::string_view line) {
    if (!platform::starts_with_nocase(line, "HTTP/"))
        return recv_error(EPROTO);
    response.status = platform::to_int(after(line, ' '));
    response.status_text = cut(after(after(line, ' '), ' '), max_status_text_length);
    return true;
}

std::string_view header_value(std::string_view line) {
    const std::string_view value = after(line, ':');
    return value.starts_with(' ') ? value.substr(1) : value;
}

void collect_header(httpc& client, std::string_view line) {
    if (line.find(':') != std::string_view::npos)
        httpcAddHeader(client, before(line, ':'), header_value(line));
}

void collect_cookies(httpc& client, std::string_view cookies) {
    for (std::string_view pair : platform::split(cookies, ';')) {
        if (pair.find('=') == std::string_view::npos)
            return;
        pair.remove_prefix(pair.find_first_not_of(" \t"));
        httpcAddHeader(client, before(pair, '='), after(pair, '='));
    }
}

void parse_header_line(httpc& client, std::string_view line, bool collect) {
    const std::string_view name = before(line, ':');
    if (equals_nocase(name, "Content-Type"))
        client.response.content_type = cut(header_value(line), max_content_type_length);
    else if (equals_nocase(name, "Content-Length"))
        client.response.content_length = platform::to_int(header_value(line));
    else if (collect && equals_nocase(name, "Cookie"))
        collect_cookies(client, header_value(line));
    else if (collect)
        collect_header(client, line);
}

} // namespace

bool httpc_read_head(httpc& client, bool collect) {
    size_t allowance = max_head_size;
    auto line = read_line(client, allowance);
    if (!line || !parse_status_line(client.response, *line))
        return false;
    while ((line = read_line(client, allowance)) && !line->empty())
        parse_header_line(client, *line, collect);
    client.response.parsed = line.has_value();
    return client.response.parsed;
}

void _httpc_parse_headers(httpc& client, std::string_view block) {
    for (const auto line : platform::split(block, '\n'))
        collect_header(client, before(line, '\r'));
}

std::optional<std::string_view> httpcRecvResponse(httpc& client, size_t maximum) {
    if (httpcGetContent(client).empty() && !client.response.end_of_data && client.fd && !_httpc_recv(client))
        return std::nullopt;
    if (httpcGetContent(client).empty())
        client.fd.reset();
    const std::string_view piece = httpcGetContent(client).substr(0, maximum);
    client.response.read_offset += piece.size();
    return piece;
}

std::optional<size_t> httpcReadResponse(httpc& client, std::span<char> out) {
    if (!httpcGetContent(client).empty()) {
        const size_t count = httpcGetContent(client).copy(out.data(), out.size());
        client.response.read_offset += count;
        return count;
    }
    if (!client.fd || out.empty())
        return 0;
    const auto count = _httpc_net_read(client.fd.get(), out, client.deadline);
    if (count == 0)
        client.fd.reset();
    return count;
}

std::string_view httpcGetContent(const httpc& client) {
    return httpcProcessResponse(client).substr(client.response.read_offset);
}

std::string_view httpcProcessResponse(const httpc& client) { return client.response.buffer; }

int httpcGetContentLength(const httpc& client) { return client.response.content_length; }

std::string_view httpcGetContentType(const httpc& client) { return client.response.content_type; }

} // namespace oskel
