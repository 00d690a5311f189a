// Prints the names of the calls that led to it, from its own symbol table, one a line.
#include <array>
#include <cstdio>

#include "core/btrace.h"

using names = std::span<const char*>;

// Each does something after its call, so that the call keeps its frame, and none is cloned under a new name.
extern "C" {
[[gnu::noipa]] size_t probe_inner(names found) { return quorin::btrace_symbols(found) + 1; }
[[gnu::noipa]] size_t probe_middle(names found) { return probe_inner(found) + 1; }
[[gnu::noipa]] size_t probe_outer(names found) { return probe_middle(found) - 2; }
}

int main() {
    if (!quorin::btrace_init())
        return 1;
    std::array<const char*, 3> found{};
    const size_t count = probe_outer(found);
    for (size_t i = 0; i < count; ++i)
        printf("%s\n", found[i]);
    return 0;
}
