// Menus and displays, and the steps that they share with edit pages.
//
// A page succeeds without being shown when its time-out is 0, and when one of its actions leaves it.
#pragma once

#include "browser/browser.h"

namespace oskel {

bool process_menu(browser& b, const shared_node& element);
bool process_display(browser& b, const shared_node& element);

// Begins a page from the attributes that every page has. Its "action" becomes the browser's at once.
std::optional<page> parse_common_header(browser& b, const shared_node& element);

// Logs that a page has more entries than the browser takes. Always false.
bool too_many_items();

// Enters or re-enters a state of the shown page, which starts the page's time-out anew.
void enter_page_state(browser& b, std::string_view name, event_table<browser> table);

} // namespace oskel
