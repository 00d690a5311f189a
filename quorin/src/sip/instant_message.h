// The instant messages and the read receipts that the user sends. A target may begin with "#" and a line
// number, which chooses the account or the binding in the multi-server modes.
#pragma once

#include "model/line.h"

namespace quorin {

// The target, a newline and the text.
bool alias_message(line& ln, std::string_view command);

// The target, a blank and the id of the message that has been read.
bool alias_notify(line& ln, std::string_view command);

} // namespace quorin
