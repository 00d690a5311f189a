#include "model/line.h"

namespace quorin {

line::line(obj_head& owning_group)
    : obj_head(type, &owning_group),
      state(gi_old_ui == ui_dialect::new_ui && gi_omode == 2 ? LS_START_IN_PROGRESS : LS_IDLE_ERROR) {}

bool line_change_state(line& ln, line_event event) { return state_proc_event(*line_state_handle, event, ln); }

} // namespace quorin
