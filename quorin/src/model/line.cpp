#include "model/line.h"

namespace quorin {

line::line(obj_head& owning_group)
    : obj_head(type, &owning_group), state(shows_registry_states() ? LS_START_IN_PROGRESS : LS_IDLE_ERROR) {}

bool line_change_state(line& ln, line_event event) { return state_proc_event(*line_state_handle, event, ln); }

bool line_change_state(call& about, line_event event) {
    line& ln = line_of(about);
    ln.event_call = &about;
    const bool handled = line_change_state(ln, event);
    ln.event_call = {};
    return handled;
}

bool line_takes(const line& ln, line_event event) {
    return state_find_op(*line_state_handle, event, ln) != nullptr;
}

bool line_is_in(const line& ln, std::initializer_list<line_state> states) {
    return std::find(states.begin(), states.end(), ln.state) != states.end();
}

} // namespace quorin
