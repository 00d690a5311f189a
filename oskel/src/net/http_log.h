// The failure line of the HTTP client and the menu browser.
#pragma once

#include <cerrno>

namespace oskel {

// Logs the caller's place and the error on standard error, and leaves the error in errno. Always false, so
// that a failing function can return it.
bool recv_error(int error = errno, const char* file = __builtin_FILE(),
                const char* function = __builtin_FUNCTION(), int line = __builtin_LINE());

} // namespace oskel
