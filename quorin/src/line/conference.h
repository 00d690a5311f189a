// The handlers of a three-party conference, which the media gateway mixes. One party is the current call, the
// other a pending one.
#pragma once

#include "line/steps.h"

namespace quorin {

int on_connected_lue_local_conf(line& ln);
int on_local_conf_lue_hook_off(line& ln);
int on_local_conf_lne_call_end(line& ln);
int on_local_conf_lne_refresh(line& ln);

} // namespace quorin
