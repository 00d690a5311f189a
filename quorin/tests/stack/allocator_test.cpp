#include <gmock/gmock.h>

#include <malloc.h>

#include <vector>

#include "stack/allocator.h"

namespace quorin {
namespace {

TEST(allocator, a_freed_small_block_waits_for_the_next_one_of_its_size) {
    osip_allocator_release();
    void* block = osip_pool_malloc(40);
    osip_pool_free(block);
    EXPECT_EQ(osip_pool_waiting(), 1U);
    EXPECT_EQ(osip_pool_malloc(33), block);
    EXPECT_GE(malloc_usable_size(block), 40U);
    EXPECT_EQ(osip_pool_waiting(), 0U);

    void* larger = osip_pool_malloc(2000);
    osip_pool_free(larger);
    osip_pool_free(nullptr);
    EXPECT_EQ(osip_pool_waiting(), 0U);
    free(block); // NOLINT(cppcoreguidelines-no-malloc): it is the C library's, and may go back there
}

TEST(allocator, a_block_from_elsewhere_waits_too_and_the_lists_keep_a_limit) {
    osip_allocator_release();
    osip_pool_free(malloc(20)); // NOLINT(cppcoreguidelines-no-malloc): as a block that the library was given
    EXPECT_EQ(osip_pool_waiting(), 1U);

    std::vector<void*> blocks(400);
    for (void*& block : blocks)
        block = osip_pool_malloc(64);
    for (void* block : blocks)
        osip_pool_free(block);
    EXPECT_EQ(osip_pool_waiting(), 1U + 256U);
    osip_allocator_release();
    EXPECT_EQ(osip_pool_waiting(), 0U);
}

} // namespace
} // namespace quorin
