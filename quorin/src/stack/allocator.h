// Where the library's memory comes from. A message is some hundreds of small texts and records, made and
// freed together, more than the C library's cache holds; so the small blocks that the library frees wait on a
// list of their size for the next message. They are the C library's blocks all the same, and either side may
// free them.
#pragma once

#include <cstddef>

namespace quorin {

// Hands the library's allocations to the lists below from now on.
void osip_allocator_start();

// Gives the blocks that wait back to the C library.
void osip_allocator_release();

// The library's three allocator functions.
void* osip_pool_malloc(size_t size);
void* osip_pool_realloc(void* block, size_t size);
void osip_pool_free(void* block);

// How many blocks wait, for the tests.
size_t osip_pool_waiting();

} // namespace quorin
