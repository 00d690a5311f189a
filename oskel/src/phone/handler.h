// Lets a row of an event table name a function that takes only what it needs: `{"OnIdle", run<call_drop>}`.
#pragma once

#include <string_view>
#include <type_traits>

namespace oskel {

// The action takes the owner and the event's argument, the owner alone, or nothing.
template <auto Action, typename Owner>
int run(Owner& owner, std::string_view, std::string_view argument) {
    if constexpr (std::is_invocable_v<decltype(Action), Owner&, std::string_view>)
        Action(owner, argument);
    else if constexpr (std::is_invocable_v<decltype(Action), Owner&>)
        Action(owner);
    else
        Action();
    return 0;
}

} // namespace oskel
