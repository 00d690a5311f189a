// The logged call stack: the callbacks that are in progress.
#pragma once

#include "runtime/callback.h"

namespace oskel {

// The name of the function at a code address. The program carries no symbols, so this is always null.
const char* addr_to_name(const void* address);

// The function's name as the log shows it: "???" when none is known.
const char* logged_name(const void* function);

// Returns the new depth. Nesting beyond 256 is not recorded.
int log_function_enter(const void* function);

// Does nothing unless the function is on top.
void log_function_exit(const void* function);

// Writes the stack on standard error and empties it.
void __debug_dump_logged_call_stack(); // NOLINT(bugprone-reserved-identifier)

// Takes a copy, so that the function may destroy whatever held the callback.
template <typename... Arguments>
void call_logged(callback<Arguments...> function, Arguments... arguments) {
    log_function_enter(function.address());
    function(arguments...);
    log_function_exit(function.address());
}

} // namespace oskel
