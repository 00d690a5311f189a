// A line's link to its user interface: a datagram socket, or the console for a line without a peer.
#pragma once

#include "model/group.h"

namespace quorin {

// Opens the link and greets the peer. A line whose link fails goes on without one.
bool line_connect_ui(line& ln);
void group_connect_ui(group& grp);

} // namespace quorin
