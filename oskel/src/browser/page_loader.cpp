#include "browser/page_loader.h"

#include <cstdio>

#include "browser/url_params.h"
#include "net/http_log.h"
#include "platform/text.h"

namespace oskel {
namespace {

constexpr std::string_view connection_failed = "Connection failed";

enum class document_use { page, fragment };

struct page_request {
    http_method method;
    document_use use;
    history_mode mode;
};

loaded_page refuse(browser& b, std::string_view error_text) {
    recv_error();
    b.error_text = error_text;
    return {page_result::error_screen};
}

loaded_page accept_tree(browser& b, shared_node tree) {
    if (!tree)
        return refuse(b, platform::format("%s error", b.action.c_str()));
    return {page_result::done, std::move(tree)};
}

// An absolute path also sets the directory for the relative ones that follow.
std::string resolve_path(browser& b, const std::string& path) {
    if (!path.starts_with('/'))
        return b.base_directory + "/" + path;
    b.base_directory = directory_of(platform::before(path, '?'));
    return path;
}

// Where no stranger has led the request.
page_origin origin_of_response(const browser& b, const httpc& client) {
    const uint16_t port = ntohs(client.peer.sin_port);
    const bool is_local = ntohl(client.peer.sin_addr.s_addr) == INADDR_LOOPBACK &&
                          (port == http_port || port == b.http.server_port);
    const bool is_led = b.led_by_stranger || client.redirected_by_stranger;
    return is_local && !is_led ? page_origin::local : page_origin::foreign;
}

// Nothing for a body that is too large, or shorter than announced.
std::optional<std::string> read_body(httpc& client) {
    std::string body;
    while (const auto piece = httpcRecvResponse(client, max_page_size)) {
        body += *piece;
        if (body.size() > max_page_size)
            break;
        if (piece->empty() && std::ssize(body) >= httpcGetContentLength(client))
            return body;
        if (piece->empty())
            break;
    }
    client.fd.reset();
    return std::nullopt;
}

// A small page is kept as it is. Any other is fetched again, with GET whatever fetched it first.
void remember(browser& b, const httpc& client, const http_url& url, history_mode mode) {
    const std::string server = url.is_local() ? "" : platform::format("%s:%d", url.host.c_str(), url.port);
    page_descriptor data{std::string(get_prefix) + server + url.path};
    if (client.response.end_of_data && b.parameters.variables.empty())
        data = {std::string(httpcGetContent(client)), origin_of_response(b, client)};

    const std::string_view name = platform::before(url.path, '?');
    if (mode == history_mode::push)
        bstack_push_data(b.history, name, data);
    else if (mode == history_mode::replace)
        bstack_set_data(b.history, name, data);
}

loaded_page fetch_from(browser& b, httpc& client, http_url url, const page_request& request) {
    url.path = resolve_path(b, url.path);
    if (request.use == document_use::page)
        url_add_params(url.path, b.parameters.variables);
    if (request.method == http_method::post || request.use == document_use::fragment)
        httpcSetContentType(client, form_content_type);

    const bool sent = httpcInitRequest(client, request.method, url.path) && httpcSendRequest(client);
    const auto status = sent ? httpcGetResponse(client, true) : std::nullopt;
    if (!status)
        return refuse(b, connection_failed);
    if (*status != http_ok)
        return refuse(b, client.response.status_text);

    remember(b, client, url, request.mode);
    const auto body = read_body(client);
    return accept_tree(b, body ? mxmltree_parse(*body, origin_of_response(b, client)) : nullptr);
}

loaded_page fetch(browser& b, std::string_view address, const page_request& request) {
    const auto url = httpcParseURL(address);
    if (!url)
        return address.size() > max_url_length ? refuse(b, connection_failed) : loaded_page{};
    if (url->is_local())
        return fetch_from(b, b.http, *url, request);

    auto client = httpcOpenClient(url->host, url->port);
    if (!client) {
        recv_error(EINVAL);
        return {};
    }
    if (request.use == document_use::page)
        client->variables = std::exchange(b.http.variables, {});
    loaded_page loaded = fetch_from(b, *client, *url, request);
    httpcCloseClient(*client);
    return loaded;
}

loaded_page load_page(browser& b, const page_descriptor& descriptor, history_mode mode) {
    const std::string_view text = descriptor.text;
    if (text.starts_with(get_prefix))
        return fetch(b, text.substr(get_prefix.size()), {http_method::get, document_use::page, mode});
    if (text.starts_with(post_prefix))
        return fetch(b, text.substr(post_prefix.size()), {http_method::post, document_use::page, mode});
    if (text.empty() || text.starts_with("URL")) {
        recv_error(EINVAL);
        return {};
    }

    if (const std::string& name = bstack_current_name(b.history); name.find('/') != std::string::npos)
        b.base_directory = directory_of(name);
    const page_origin origin = b.led_by_stranger ? page_origin::foreign : descriptor.origin;
    return accept_tree(b, mxmltree_parse(descriptor.text, origin));
}

} // namespace

loaded_page browser_load_buf(browser& b, const page_descriptor& descriptor, history_mode mode) {
    loaded_page loaded = load_page(b, descriptor, mode);

    // What no request took along must not wait for the next one: it would win over that page's own values,
    // and a password would end up in a request line, which is logged.
    httpcFreeVars(b.http);
    return loaded;
}

shared_node mxmltree_load_buf(browser& b, std::string_view url) {
    // The form that the page is putting together is for the page's own post: the fragment's request neither
    // carries it nor uses it up.
    std::vector<httpc_var> form = std::exchange(b.http.variables, {});
    shared_node tree =
        fetch(b, url, {http_method::get, document_use::fragment, history_mode::untouched}).tree;
    b.http.variables = std::move(form);
    return tree;
}

int httpc_getc(httpc& client) {
    const auto byte = httpcRecvResponse(client, 1);
    if (!byte) {
        recv_error();
        return -1;
    }
    return byte->empty() ? 0 : static_cast<unsigned char>(byte->front());
}

int mxml_httpc_getc(httpc& client) {
    const int c = httpc_getc(client);
    return c > 0 ? c : EOF;
}

} // namespace oskel
