#include "stack/allocator.h"

#include <malloc.h>

#include <array>
#include <cstdlib>
#include <new>

#include "stack/osip.h"

namespace quorin {
namespace {

constexpr size_t granule = 16;
constexpr size_t largest_kept = 256;
// Of each size: enough for the messages of a call (the small texts of one call outnumber 128), and at most
// 544 KiB of room in all, about 600 KiB with the C library's own headers.
constexpr size_t kept_per_size = 256;

struct waiting_block {
    waiting_block* next;
};

struct size_list {
    waiting_block* first = nullptr;
    size_t count = 0;
};

// By the granules that a block has room for.
std::array<size_list, largest_kept / granule + 1> lists;

} // namespace

// These stand in for the C library's functions, and hand out its blocks.
// NOLINTBEGIN(cppcoreguidelines-no-malloc)

void* osip_pool_malloc(size_t size) {
    const size_t granules = (size + granule - 1) / granule;
    if (granules == 0 || granules >= lists.size())
        return malloc(size);
    size_list& list = lists[granules];
    waiting_block* block = list.first;
    if (!block)
        return malloc(granules * granule);
    list.first = block->next;
    --list.count;
    return block;
}

void* osip_pool_realloc(void* block, size_t size) { return realloc(block, size); }

// The C library knows the room of each of its blocks, also of those that were never on a list.
void osip_pool_free(void* block) {
    if (!block)
        return;
    const size_t granules = malloc_usable_size(block) / granule;
    if (granules == 0 || granules >= lists.size() || lists[granules].count >= kept_per_size) {
        free(block);
        return;
    }
    size_list& list = lists[granules];
    list.first = new (block) waiting_block{list.first};
    ++list.count;
}

// NOLINTEND(cppcoreguidelines-no-malloc)

// The sanitizer finds a use after free only in blocks that are really freed. GCC names it by a macro, clang
// by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define QUORIN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORIN_SANITIZED 1
#endif
#endif

void osip_allocator_start() {
#ifndef QUORIN_SANITIZED
    osip_set_allocators(osip_pool_malloc, osip_pool_realloc, osip_pool_free);
#endif
}

void osip_allocator_release() {
    for (size_list& list : lists) {
        while (waiting_block* block = list.first) {
            list.first = block->next;
            free(block); // NOLINT(cppcoreguidelines-no-malloc): a block of the C library's
        }
        list.count = 0;
    }
}

size_t osip_pool_waiting() {
    size_t count = 0;
    for (const size_list& list : lists)
        count += list.count;
    return count;
}

} // namespace quorin
