// What the keys, the inputs and the time-outs do on each screen of the browser.
#pragma once

#include "browser/browser.h"

namespace oskel {

extern const event_table<browser> menu_state;
extern const event_table<browser> display_state;
extern const event_table<browser> edit_state;
extern const event_table<browser> error_state;
extern const event_table<browser> close_state;
extern const event_table<browser> exit_state;

using browser_handler = decltype(event_entry<browser>::handler);

// Replaces the event's handler on menus, displays and edit pages. False when one of them has no such event.
bool browser_register_event_callback(std::string_view event, browser_handler handler);

// Handlers that no table holds.
int error_menu(browser& b, std::string_view event, std::string_view argument);
int close_exit(browser& b, std::string_view event, std::string_view argument);
int exit_return(browser& b, std::string_view event, std::string_view argument);

} // namespace oskel
