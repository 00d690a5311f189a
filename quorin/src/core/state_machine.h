// The driver of the table-driven state machines. The driven record names its two enumerations `state_id` and
// `event_id`, and keeps its state in `state`.
#pragma once

#include <span>

namespace quorin {

// The handler gives 0 to accept the next state, or -1 to refuse the event. A row without a handler hides the
// rows that later entries have for its event.
template <typename Object>
struct state_op { // NOLINT(clang-analyzer-optin.performance.Padding): in the order in which a row is read
    typename Object::event_id event;
    int (*handler)(Object&);
    typename Object::state_id next;
};

template <typename Object>
struct state_entry {
    typename Object::state_id state;
    std::span<const state_op<Object>> ops;
};

template <typename Object>
struct state_handle {
    std::span<const state_entry<Object>> entries;
    void (*on_change)(Object&) = nullptr; // after every accepted event, also when the state stays
};

// The first row for the event in any entry of the object's state; null when there is none.
template <typename Object>
const state_op<Object>* state_find_op(const state_handle<Object>& handle, typename Object::event_id event,
                                      const Object& object) {
    for (const auto& entry : handle.entries) {
        for (const auto& op : entry.ops) {
            if (entry.state == object.state && op.event == event)
                return op.handler ? &op : nullptr;
        }
    }
    return nullptr;
}

// Runs that row. False when there is none or its handler refuses. A handler must not destroy the object: the
// next state is stored after it returns.
template <typename Object>
bool state_proc_event(const state_handle<Object>& handle, typename Object::event_id event, Object& object) {
    const state_op<Object>* op = state_find_op(handle, event, object);
    if (!op || op->handler(object) != 0)
        return false;
    object.state = op->next;
    if (handle.on_change)
        handle.on_change(object);
    return true;
}

} // namespace quorin
