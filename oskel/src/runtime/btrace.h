// The return addresses of the calls in progress.
#pragma once

#include "platform/btrace.h"

namespace oskel {

using platform::btrace;
using platform::btrace_from;
using platform::btrace_interrupted;

inline constexpr auto& __btrace_from = btrace_from; // NOLINT(bugprone-reserved-identifier)

// The walks need no preparation.
inline void btrace_init() {}

} // namespace oskel
