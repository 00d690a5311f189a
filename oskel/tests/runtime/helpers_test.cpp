/*
 * Checks three sets of small helpers by worked values: time arithmetic, text functions and a block
 * allocator. The tests share no state; within the time and allocator tests the steps build on each
 * other, so their order matters.
 */
#include <gmock/gmock.h>

#include "runtime/memblk.h"
#include "runtime/text_utils.h"
#include "runtime/time_value.h"

namespace oskel {
namespace {

using testing::FieldsAre;

TEST(time_value, borrows_and_divides_across_the_second) {
    EXPECT_THAT(tvsub({2, 100}, {0, 200}), FieldsAre(1, 999'900));
    // Microseconds stay within 0 to 999,999 even for a negative result: minus one microsecond is
    // -1 s plus 999,999.
    EXPECT_THAT(tvsub({1, 0}, {1, 1}), FieldsAre(-1, 999'999));
    EXPECT_EQ(tvcmp({2, 0}, {1, 999'999}), 1);
    EXPECT_EQ(tvcmp({1, 1}, {1, 2}), -1);

    // Dividing by 0 leaves 3 s alone, halving gives 1.5 s, and taking off 0.6 s leaves 0.9 s.
    // Taking off more than is left stops at zero.
    timeval time{3, 0};
    timeval_div(time, 0);
    timeval_div(time, 2);
    timeval_sub(time, 0, 600'000);
    EXPECT_THAT(time, FieldsAre(0, 900'000));
    timeval_sub(time, 1, 0);
    EXPECT_THAT(time, FieldsAre(0, 0));
}

TEST(text_utils, sixteen_bit_texts) {
    EXPECT_TRUE(strto16bit("a\xe9") == u"a\u00e9");
    // U+0100 has a zero byte, which must not be taken for the end of the text.
    EXPECT_EQ(strlen16bit(u"\u0100a"), 2u);
    EXPECT_EQ(strcmp16bit(u"ab\u0101", u"ab"), 0x101);

    char16_t room[3];
    // Three units and a terminator do not fit in a room of three, so the copy is refused.
    EXPECT_TRUE(strcpy16bit(room, u"abc") == nullptr);
    EXPECT_EQ(strcmp16bit(strcpy16bit(room, u"ab"), strdup16bit(u"ab").c_str()), 0);
}

TEST(text_utils, quick_comparison_and_hash) {
    EXPECT_EQ(qnstrcmp("abcde", "abc"), 2);
    EXPECT_EQ(qnstrcmp("abcde", "abcde"), 0);
    EXPECT_EQ(qnstrcmp("a", "a"), 0);
    EXPECT_EQ(qnstrcmp("", ""), -1);
    // The sign is no alphabetical order: a larger third letter gives -1 here, a larger second
    // letter gives a positive result below.
    EXPECT_EQ(qnstrcmp("abzde", "abcde"), -1);
    EXPECT_GT(qnstrcmp("azcde", "abcde"), 0);

    EXPECT_EQ(r5_hash("abc", 0), 0u);
    EXPECT_EQ(r5_hash("abc", 1), 17138u);
    // Hashing stops at the zero byte although the length goes on. For "a", 97 * 16 + 97 / 16 =
    // 1558, times 11 is 17138; adding "b" gives (17138 + 1574) * 11 = 205832.
    EXPECT_EQ(r5_hash({"ab\0c", 4}, 9), 205832u);
    // Bytes count as signed: (-16 - 1) * 11 = -187.
    EXPECT_EQ(r5_hash("\xff", 1), static_cast<uint32_t>(-187));
}

TEST(memblk, fills_the_first_block_that_has_room) {
    memblk blocks;
    const auto large = memblk_alloc(blocks, 5000);
    // A block's size includes 12 bytes that are not room for data, so 5000 bytes land in a block
    // of 8192.
    EXPECT_EQ(blocks.front().room.size(), 8192u - 12);
    const auto small = memblk_alloc(blocks, 5);
    EXPECT_EQ(small.size(), 8u);
    EXPECT_EQ(small.data(), large.data() + 5000);

    // The first block has 8180 - 5008 = 3172 bytes left, so this request opens a new block at the
    // front and fills it exactly. The next 4 bytes therefore come from the older block, right
    // after the small piece.
    memblk_alloc(blocks, 4084);
    EXPECT_EQ(blocks.front().free_room, 0u);
    EXPECT_EQ(memblk_alloc(blocks, 4).data(), small.data() + 8);
    EXPECT_EQ(memblk_alloc(blocks, 65528).size(), 65528u);
    EXPECT_TRUE(memblk_alloc(blocks, 65529).empty() && memblk_alloc(blocks, SIZE_MAX).empty());
}

} // namespace
} // namespace oskel
