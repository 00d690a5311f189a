// Gets the documents of the browser, from a web server or from the history.
#pragma once

#include "browser/browser.h"

namespace oskel {

constexpr std::string_view get_prefix = "URL:GET:";
constexpr std::string_view post_prefix = "URL:POST:";

enum class history_mode { untouched, push, replace };

enum class page_result {
    done,
    error_screen, // the browser's error text tells the user why
    failed,
};

struct loaded_page {
    page_result result = page_result::failed;
    shared_node tree = {};
};

// Runs a load that the page of `asker` asks for on its own, not for a key of the user's. What a page from
// elsewhere leads to in this way counts as its own, wherever it is served from: the telephone's own pages
// would otherwise do for it what it may not do itself.
template <typename Load>
auto on_behalf_of(browser& b, mxml_node_t& asker, Load load) {
    const bool led = b.led_by_stranger;
    b.led_by_stranger = led || mxmltree_origin(asker) == page_origin::foreign;
    auto loaded = load();
    b.led_by_stranger = led;
    return loaded;
}

// The request carries the browser's variables and the form variables of its HTTP client.
loaded_page browser_load_buf(browser& b, const page_descriptor& descriptor, history_mode mode);

// A fragment for "exec": no variables, no form and no history. Empty on failure.
shared_node mxmltree_load_buf(browser& b, std::string_view url);

// The next byte of a response's body; 0 at its end, -1 on failure.
int httpc_getc(httpc& client);

// The same as a source for mxmlLoadString2: EOF at the end and at a NUL.
int mxml_httpc_getc(httpc& client);

} // namespace oskel
