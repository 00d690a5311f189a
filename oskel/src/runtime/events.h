// Named states and their tables of named events: what the screens and the state machines have in common.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "runtime/timer.h"

namespace oskel {

// An event without an argument has the empty one.
template <typename Owner>
struct event_entry {
    std::string_view name;
    int (*handler)(Owner& owner, std::string_view event, std::string_view argument);
};

// An array of rows converts to this. For a table that other files name, declare `extern const
// event_table<T>`.
template <typename Owner>
using event_table = std::span<const event_entry<Owner>>;

using name_match = bool (*)(std::string_view, std::string_view);

// A table, which outlives this object, together with the record that its handlers receive.
class bound_events {
public:
    bound_events() = default;

    template <typename Owner>
    bound_events(Owner& owner, event_table<Owner> table)
        : owner_(&owner), rows_(table.data()), count_(table.size()), emit_(emit_to<Owner>) {}

    // The result of the first matching row's handler, or -1 when there is none. The handler may load another
    // state or destroy the owner.
    int emit(name_match matches, std::string_view event, std::string_view argument) const {
        return emit_ ? emit_(*this, matches, event, argument) : -1;
    }

private:
    template <typename Owner>
    static int emit_to(const bound_events& self, name_match matches, std::string_view event,
                       std::string_view argument) {
        for (const auto& row :
             event_table<Owner>(static_cast<const event_entry<Owner>*>(self.rows_), self.count_)) {
            if (row.handler && matches(row.name, event))
                return row.handler(*static_cast<Owner*>(self.owner_), event, argument);
        }
        return -1;
    }

    void* owner_ = nullptr;
    const void* rows_ = nullptr;
    size_t count_ = 0;
    int (*emit_)(const bound_events&, name_match, std::string_view, std::string_view) = nullptr;
};

// A state's time-out is a number of seconds, a `timeout_ms(...)` or `no_timeout`.
constexpr int no_timeout = -1;
constexpr int timeout_ms_flag = 0x40000000;
constexpr int timeout_ms(int count) { return count | timeout_ms_flag; }

constexpr std::string_view default_timeout_event = "OnTimedOut";

// What entering a state does to the state data.
enum class state_data_use { keep, clear };

struct named_state {
    static constexpr size_t max_data_length = 127; // for those who fill state_data to keep

    std::string state_name;
    bound_events events;
    std::string timeout_event;
    std::string state_data;
};

void enter_state(named_state& state, std::string_view name, bound_events events,
                 std::string_view timeout_event, state_data_use data);

// Starts the timer for one expiry after a state's time-out; stops it for a negative one.
void restart_state_timer(timer& state_timer, int timeout);

} // namespace oskel
