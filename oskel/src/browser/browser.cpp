#include "browser/browser.h"

#include <cstdio>
#include <cstdlib>

#include "browser/command.h"
#include "browser/modules.h"
#include "browser/navigation.h"
#include "browser/url_params.h"
#include "net/http_log.h"
#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

constexpr uint16_t default_server_port = 6900;
constexpr size_t max_page_parameters_length = 63;

bool refuse(const char* reason) {
    fputs(reason, stderr);
    return recv_error(EINVAL);
}

// Sets the action, the page parameters and the base directory from a decoded URL.
bool aim_at(browser& b, std::string_view url) {
    b.parameters.page.clear();
    b.action.clear();
    if (url.empty())
        return refuse("No Specified URL to Open\n");

    std::string action(platform::before(url, '?'));
    if (action.find('/') == std::string::npos) {
        const std::string_view default_path = platform::before(b.default_page, '?');
        if (default_path.empty())
            return refuse("No Path for the Openning File\n");
        if (default_path.find('/') == std::string_view::npos)
            return refuse("No Specified Path for File\n");
        action.insert(0, std::string(directory_of(default_path)) + "/");
    }
    if (!is_page_name(action))
        action += page_suffix;

    const std::string_view query = platform::after(url, '?');
    if (action.size() > max_url_length || query.size() > max_page_parameters_length)
        return recv_error(ENAMETOOLONG);
    b.action = action;
    b.parameters.page = query;
    b.base_directory = directory_of(action);
    return true;
}

void give_up_screen(browser& b) {
    ui_client_close(b);
    b.visible = false;
    b.screen = browser_screen::none;
}

} // namespace

std::unique_ptr<browser> browser_create(std::string_view host, uint16_t port, std::string_view default_page) {
    fprintf(stderr, "create uri=(%s)\n", std::string(default_page).c_str());
    auto http = httpcOpenClient(host.empty() ? local_host : host, port == 0 ? default_server_port : port);
    if (!http) {
        recv_error(EINVAL);
        return nullptr;
    }
    auto b = std::make_unique<browser>();
    b->http = std::move(*http);
    b->default_page = url_decode(default_page);
    b->action = b->default_page;
    browser_init_exts();
    browser_register_ext(*b, ext_command);
    return b;
}

void browser_filter_exit(browser& b) { b.exit_filter = true; }

bool browser_show(browser& b, std::string_view url) {
    browser_close_if_it_opened(b);
    b.visible = ui_client_open(b); // without a UI server, the page's actions still run
    b.connection_open = true;
    const bool opened = browser_open(b, url);

    // A connection without a screen would take the keys and never give them back.
    if (b.screen == browser_screen::none)
        browser_close_if_it_opened(b);
    return opened;
}

bool browser_hide(browser& b, std::string_view url) {
    give_up_screen(b);
    b.connection_open = true;
    return browser_open(b, url);
}

bool browser_open(browser& b, std::string_view url) {
    dlog(0, "default-page=(%s) browser-open=(%s)\n", b.default_page.c_str(), std::string(url).c_str());
    if (aim_at(b, url.empty() ? b.default_page : url_decode(url)) && browser_get_page(b, std::nullopt))
        return true;
    recv_error();
    browser_close(b);
    return false;
}

void browser_close(browser& b) {
    fprintf(stderr, "browser close: default_page(%s)\n", b.default_page.c_str());
    ++b.departures;
    bstack_clear(b.history);
    b.shown = {};
    b.current.reset();
    b.exec_nodes.clear();
    give_up_screen(b);
    b.connection_open = false;
    httpcFreeVars(b.http);
    httpcFreeHeaders(b.http);
}

void browser_close_if_it_opened(browser& b) {
    if (b.connection_open)
        browser_close(b);
}

void browser_exit(browser& b) {
    if (b.exit_filter) {
        browser_close(b);
        return;
    }
    fprintf(stderr, "browser exit: default_page(%s)\n", b.default_page.c_str());
    httpcCloseClient(b.http);
    ui_client_close(b);
    exit(b.exit_code);
}

bool browser_add_param(browser& b, std::string_view name, std::string_view value) {
    std::string longer = b.parameters.page;
    longer.append(longer.empty() ? "" : "&").append(name).append("=").append(value);
    if (longer.size() > max_page_parameters_length)
        return recv_error(EMSGSIZE);
    b.parameters.page = longer;
    return true;
}

} // namespace oskel
