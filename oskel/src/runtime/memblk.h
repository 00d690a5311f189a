// Many small allocations that end together.
#pragma once

#include <cstddef>
#include <forward_list>
#include <span>
#include <vector>

namespace oskel {

struct memblk_block {
    std::vector<std::byte> room;
    size_t free_room;
};

// Newest first.
using memblk = std::forward_list<memblk_block>;

// Zeroed memory of `size` rounded up to a multiple of 4, and aligned to 4. Empty for more than 65528 bytes.
std::span<std::byte> memblk_alloc(memblk& blocks, size_t size);

inline void memblk_free(memblk& blocks) { blocks.clear(); }

} // namespace oskel
