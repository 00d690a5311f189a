// The return addresses of the calls in progress, from this processor's stack frames.
#pragma once

#include <ucontext.h>

#include <cstdint>
#include <span>

namespace platform {

// Each of these fills the start of `addresses`, innermost call first, and returns how many it found.

// Follows a chain of frame pointers upwards from `stack_limit`. On ARM these are frames of the APCS layout.
size_t btrace_from(uintptr_t frame, uintptr_t stack_limit, std::span<uintptr_t> addresses);

// Starts with the address to which the caller will return.
size_t btrace(std::span<uintptr_t> addresses);

// For a signal handler: the address of the interrupted instruction, then the return addresses of that code.
size_t btrace_interrupted(const ucontext_t& context, std::span<uintptr_t> addresses);

} // namespace platform
