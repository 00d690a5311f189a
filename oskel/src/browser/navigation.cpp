#include "browser/navigation.h"

#include <cstdio>

#include "browser/page_states.h"
#include "browser/page_walk.h"
#include "browser/targets.h"
#include "browser/url_params.h"
#include "net/http_log.h"
#include "ui/ui_output.h"

namespace oskel {
namespace {

constexpr int error_screen_seconds = 3;

void show_error(browser& b, std::string_view state_name) {
    ++b.departures;
    httpcFreeVars(b.http); // the form that led here is not for the page that comes next
    if (!b.visible)
        return;
    ui_client_display(b, translated(b.error_text));
    ui_client_load_state(b, state_name, error_state, error_screen_seconds);
    b.screen = browser_screen::error;
}

bool walk(browser& b, const page_descriptor& descriptor, history_mode mode) {
    const page_result result = browser_exec_buf(b, descriptor, mode);
    if (result == page_result::error_screen)
        show_error(b, "IN ERROR STATE");
    return result != page_result::failed || recv_error();
}

bool request_page(browser& b, std::string_view prefix, std::optional<std::string_view> url,
                  history_mode mode) {
    if (!url && b.action.empty()) {
        b.error_text = "Lost action file";
        browser_error_page(b);
        return true;
    }
    return walk(b, {std::string(prefix).append(url.value_or(b.action))}, mode);
}

// "Back" with nothing in the history: the action tells what is meant.
bool back_from_first_page(browser& b) {
    const std::string component(last_component(b.action));
    const std::string& name = bstack_current_name(b.history);
    const bool closes = component.starts_with("close");
    const bool leaves = closes || component.starts_with("exit");
    if (leaves ? component.find('.') != std::string::npos : name.ends_with(component))
        return browser_get_page(b, std::nullopt);

    if (!leaves)
        fprintf(stderr, "p=(%s) current_name=(%s)\n", component.c_str(), name.c_str());
    if (closes)
        browser_close(b);
    else
        browser_exit(b);
    return true;
}

} // namespace

bool browser_get_page(browser& b, std::optional<std::string_view> url, history_mode mode) {
    return request_page(b, get_prefix, url, mode);
}

bool browser_post_page(browser& b, std::optional<std::string_view> url, history_mode mode) {
    return request_page(b, post_prefix, url, mode);
}

bool browser_get_key_page(browser& b, std::string_view url, std::string_view key) {
    std::string target(url);
    if (target.find('?') == std::string::npos)
        target += '?';
    url_add_param(target, "key", key);
    return browser_get_page(b, target);
}

bool browser_prev_page(browser& b, history_mode mode) {
    if (const auto previous = bstack_pop_data(b.history, b.action)) {
        if (b.action.empty())
            b.action = bstack_current_name(b.history);
        return walk(b, *previous, mode);
    }
    if (b.action.empty()) {
        fputs("No Action to Redirect\n", stderr);
        browser_exit(b);
        return true;
    }
    return b.history.count > 0 ? browser_get_page(b, std::nullopt) : back_from_first_page(b);
}

bool browser_default_page(browser& b) {
    bstack_clear(b.history);
    const std::string url = b.default_page.empty() ? bstack_current_name(b.history) : b.default_page;
    if (url.empty() || !browser_get_page(b, url)) {
        browser_exit(b);
        return url.empty();
    }

    // Escape leaves an error screen only with an empty history, and a broken default page has no other way
    // out.
    if (b.screen == browser_screen::error)
        bstack_clear(b.history);
    return true;
}

void browser_error_page(browser& b) { show_error(b, "ERROR STATE"); }

bool browser_current_page(browser& b, bool replace_in_history) {
    return browser_post_page(b, bstack_current_name(b.history),
                             replace_in_history ? history_mode::replace : history_mode::untouched);
}

bool browser_refresh_page(browser& b, std::string_view key) {
    const auto target = b.current ? attribute(*b.current, "OnKeyPress") : std::nullopt;
    if (!target)
        return recv_error(EINVAL);
    if (is_page_name(*target))
        return browser_get_key_page(b, *target, key);
    return browser_write_file({mxmltree_origin(*b.current), true}, *target, key);
}

} // namespace oskel
