#include "runtime/events.h"

#include "platform/text.h"

namespace oskel {
namespace {

constexpr size_t max_event_name_length = 127;

} // namespace

void enter_state(named_state& state, std::string_view name, bound_events events,
                 std::string_view timeout_event, state_data_use data) {
    state.state_name = name;
    state.events = events;
    state.timeout_event = platform::cut(timeout_event, max_event_name_length);
    if (data == state_data_use::clear)
        state.state_data.clear();
}

void restart_state_timer(timer& state_timer, int timeout) {
    stop_timer(state_timer);
    if (timeout < 0)
        return;
    state_timer.interval =
        timeout & timeout_ms_flag ? milliseconds(timeout & ~timeout_ms_flag) : seconds(timeout);
    start_timer(state_timer, once);
}

} // namespace oskel
