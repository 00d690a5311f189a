#include "runtime/memblk.h"

#include <algorithm>
#include <bit>

#include "runtime/log.h"

namespace oskel {
namespace {

constexpr size_t granule = 4;
constexpr size_t max_allocation = 65528;
constexpr size_t min_block_size = 4096;
constexpr size_t header_size = 3 * granule; // what a block leaves of its power of two for the heap's own use

} // namespace

std::span<std::byte> memblk_alloc(memblk& blocks, size_t size) {
    const size_t rounded = (size + granule - 1) / granule * granule;
    if (size > max_allocation) {
        dlog(0, "requested block size exceeds the maximun limit(%d): %d", static_cast<int>(max_allocation),
             static_cast<int>(rounded));
        return {};
    }
    auto block = std::ranges::find_if(blocks, [&](const memblk_block& b) { return b.free_room >= rounded; });
    if (block == blocks.end()) {
        const size_t room = std::bit_ceil(std::max(header_size + rounded, min_block_size)) - header_size;
        blocks.push_front({std::vector<std::byte>(room), room});
        block = blocks.begin();
    }
    const auto memory = std::span(block->room).last(block->free_room).first(rounded);
    block->free_room -= rounded;
    return memory;
}

} // namespace oskel
