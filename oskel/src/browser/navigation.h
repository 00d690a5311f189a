// Going from page to page. A page that cannot be loaded or walked shows an error screen, which counts as
// success here: false means that nothing at all came of the step.
#pragma once

#include "browser/page_loader.h"

namespace oskel {

// Without a URL, these go to the browser's action.
bool browser_get_page(browser& b, std::optional<std::string_view> url,
                      history_mode mode = history_mode::push);
bool browser_post_page(browser& b, std::optional<std::string_view> url,
                       history_mode mode = history_mode::push);

// GETs the page with the parameter "key".
bool browser_get_key_page(browser& b, std::string_view url, std::string_view key);

// Back to the page that the action names, or one page without an action. Past the first page the browser
// exits.
bool browser_prev_page(browser& b, history_mode mode = history_mode::untouched);

// Starts over with the default page, or else with the first page of the history.
bool browser_default_page(browser& b);

// Shows the browser's error text for 3 seconds.
void browser_error_page(browser& b);

// POSTs to the page on top of the history.
bool browser_current_page(browser& b, bool replace_in_history);

// Hands a key to the page's "OnKeyPress", which names a page or a file.
bool browser_refresh_page(browser& b, std::string_view key);

} // namespace oskel
