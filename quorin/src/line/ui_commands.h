// What the user interface's commands mean.
#pragma once

#include "model/line.h"

namespace quorin {

// A text that begins with no command is input: a number, or a digit in a call.
void line_ui_command(line& ln, std::string text);

} // namespace quorin
