// What a program holds on its heap. The library built from this folder, once preloaded, keeps the record up
// to date in the file that the variable names, which must exist and have room for it.
#pragma once

#include <cstdint>

namespace bench {

constexpr const char* heap_count_variable = "HEAP_COUNT_FILE";

struct heap_count {
    int64_t blocks = 0;
    int64_t bytes = 0;
};

} // namespace bench
