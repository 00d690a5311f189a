#include "runtime/call_stack.h"

#include <array>
#include <cstdio>

namespace oskel {
namespace {

std::array<const void*, 256> functions;
size_t depth = 0;

} // namespace

const char* addr_to_name(const void*) { return nullptr; }

const char* logged_name(const void* function) {
    const char* name = addr_to_name(function);
    return name ? name : "???";
}

int log_function_enter(const void* function) {
    if (depth < functions.size())
        functions[depth++] = function;
    return static_cast<int>(depth);
}

void log_function_exit(const void* function) {
    if (depth > 0 && functions[depth - 1] == function)
        --depth;
}

void __debug_dump_logged_call_stack() { // NOLINT(bugprone-reserved-identifier)
    fputs("Logged Call Stack\n", stderr);
    for (int count = 0; depth > 0; ++count) {
        const void* function = functions[--depth];
        fprintf(stderr, "\t%d: %s[%p]\n", count, logged_name(function), function);
    }
}

} // namespace oskel
