// The state tables of a line.
#pragma once

#include "model/line.h"

namespace quorin {

// The table for that --mode.
const state_handle<line>& line_state_handle_for(int mode);

} // namespace quorin
