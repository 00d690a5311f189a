// The steps that the handlers of a shown page are made of. Each first runs the fragment that "exec" has bound
// to the event, and ends there when the fragment leaves the page. The results are those of a handler.
#pragma once

#include "browser/browser.h"

namespace oskel {

constexpr int handled = 0;
constexpr int handler_failed = -1;

// These GET the page that the attribute of the event's name holds. Without one, the first does nothing and
// the second re-enters the page's state.
int follow_event(browser& b, std::string_view event);
int follow_event_or_stay(browser& b, std::string_view event, event_table<browser> table);

// `key` begins with 'u', 'd', 'l' or 'r'.
int scroll(browser& b, std::string_view key, event_table<browser> table);

// These go back when the page names no other. Only on a display does "%back" mean the same.
int escape_page(browser& b);
int time_out_page(browser& b);

int choose_item(browser& b, std::string_view number);
int press_display_key(browser& b, std::string_view key);

// Only keeps the edit page from timing out.
int note_typing(browser& b, std::string_view event);

// These go on to the next field, and post the form after the last.
int accept_input(browser& b, std::string_view text);
int accept_empty_input(browser& b);

// One field back, or from the first field as escape_page.
int escape_field(browser& b);

} // namespace oskel
