// A line's link to its media gateway: tried every second until it stands, and again whenever the gateway goes
// away. Until then the line has no client, and no call on it can open media.
#pragma once

#include "model/group.h"

namespace quorin {

// A link that stands is left alone.
void line_connect_mg(line& ln);
void group_connect_mg(group& grp);

} // namespace quorin
