// The named-state engine of the hook machine and the LEDs. Unlike a screen, it matches event names without
// regard to case, and a time-out of 0 arms no timer.
//
// The owner begins with a machine (`struct led : state_machine`), and the handlers of its tables receive the
// owner.
#pragma once

#include <algorithm>
#include <concepts>

#include "platform/text.h"
#include "runtime/events.h"

namespace oskel {

struct state_machine : named_state {
    state_machine();

    timer state_timer;
};

template <std::derived_from<state_machine> Owner>
void _load_state( // NOLINT(bugprone-reserved-identifier)
    Owner& machine, std::string_view name, std::type_identity_t<event_table<Owner>> table, int timeout,
    state_data_use data = state_data_use::clear, std::string_view timeout_event = default_timeout_event) {
    enter_state(machine, name, {machine, table}, timeout_event, data);
    restart_state_timer(machine.state_timer, timeout > 0 ? timeout : no_timeout);
}

// The handler's result, or -1 when the state has no row of that name.
int emit_event(state_machine& machine, std::string_view event, std::string_view argument = {});

// A table that is changed while the program runs. The rows without a name at its end are its room.
template <typename Owner>
using editable_table = std::span<event_entry<Owner>>;

template <typename Owner>
void reset_state_entry(editable_table<Owner> table) {
    std::ranges::fill(table, event_entry<Owner>{});
}

// False, and nothing changes, when the source does not fit.
template <typename Owner>
bool reload_state(editable_table<Owner> table, std::type_identity_t<event_table<Owner>> source) {
    if (source.size() > table.size())
        return false;
    reset_state_entry(table);
    std::ranges::copy(source, table.begin());
    return true;
}

// Each change replaces the handler of the row of its name, or becomes a new row. False when the room runs
// out.
template <typename Owner>
bool replace_state(editable_table<Owner> table, std::type_identity_t<event_table<Owner>> changes) {
    for (const auto& change : changes) {
        const auto row = std::ranges::find_if(table, [&](const event_entry<Owner>& entry) {
            return entry.name.empty() || platform::equals_nocase(entry.name, change.name);
        });
        if (row == table.end())
            return false;
        *row = {row->name.empty() ? change.name : row->name, change.handler};
    }
    return true;
}

} // namespace oskel
