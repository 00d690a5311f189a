// Edit pages: forms whose fields are entered one after the other. The typing itself is the UI server's.
#pragma once

#include "browser/browser.h"

namespace oskel {

bool process_edit(browser& b, const shared_node& element);

// Prompts for another field of the shown page.
void edit_go_to_field(browser& b, size_t index);

// Makes the fields form variables of the next request. The value of a plain "edit" without an id goes by
// `fallback_name`.
void edit_push_form(browser& b, std::string_view fallback_name);

} // namespace oskel
