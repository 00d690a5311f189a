// For debugging: the calls in progress, named from the symbol table of the program's own file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/btrace.h"

namespace quorin {

using platform::btrace;

inline constexpr auto& __btrace = btrace;                     // NOLINT(bugprone-reserved-identifier)
inline constexpr auto& __btrace_from = platform::btrace_from; // NOLINT(bugprone-reserved-identifier)

struct btrace_symbol {
    std::string name; // as the linker knows it
    uintptr_t start;
    uintptr_t end; // exclusive
};

// The program's functions, where they lie in memory. Empty before `btrace_init`, and for a stripped program.
inline std::vector<btrace_symbol> btrace_st;

// False when the program's file cannot be named or opened. One that cannot be read, or has no usable symbols,
// is no failure: the table is then empty.
bool btrace_init();

// The functions of an executable of this processor's ELF class that was loaded `bias` bytes above the
// addresses that it names. For any other image it says why on standard error, and gives none.
std::vector<btrace_symbol> btrace_load_symbols(std::string_view image, uintptr_t bias);

// Null when no known function holds the address.
const char* addr_to_name(uintptr_t address);

// Names the caller, its caller and so on, "????" where it cannot. Gives how many it stored.
size_t btrace_symbols(std::span<const char*> names);

} // namespace quorin
