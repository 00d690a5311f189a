#include <gmock/gmock.h>

#include <malloc.h>

#include <vector>

#include "stack/allocator.h"

#include "stack/message.h"
#include "stack/sdp.h"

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

// The sanitized builds leave the library on the C library, so the lists are lent to it here. There a block is
// exactly as large as it was asked to be, and one handed out of a list too small for a request is caught.
TEST(allocator, the_library_makes_and_frees_its_messages_on_the_lists) {
    struct lent_lists {
        lent_lists() {
            osip_allocator_release();
            osip_set_allocators(osip_pool_malloc, osip_pool_realloc, osip_pool_free);
        }
        ~lent_lists() {
            osip_set_allocators(nullptr, nullptr, nullptr);
            osip_allocator_release();
        }
        lent_lists(const lent_lists&) = delete;
        lent_lists& operator=(const lent_lists&) = delete;
    } lent;
    const std::string sdp =
        "v=0\r\no=- 1 1 IN IP4 10.0.0.2\r\ns=-\r\nc=IN IP4 10.0.0.2\r\nt=0 0\r\n"
        "m=audio 4000 RTP/AVP 0 8 101\r\na=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\n";
    const std::string invite =
        "INVITE sip:b@h;user=phone SIP/2.0\r\n"
        "Via: SIP/2.0/UDP 10.0.0.2:5060;branch=z9hG4bK1;rport\r\nMax-Forwards: 70\r\n"
        "From: \"A\" <sip:a@h>;tag=1\r\nTo: <sip:b@h>\r\nCall-ID: c@h\r\nCSeq: 7 INVITE\r\n"
        "Contact: <sip:a@10.0.0.2:5060>\r\nAllow: INVITE, ACK, BYE\r\n"
        "Content-Type: application/sdp\r\nContent-Length: " +
        std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
    std::string first;
    for (int round = 0; round < 3; ++round) {
        sip_message parsed = osip_message_parse(invite);
        ASSERT_TRUE(parsed);
        const sdp_body body = get_sdp(*parsed);
        ASSERT_TRUE(body.sdp);
        const std::string text = osip_message_to_str(*parsed) + sdp_to_text(*body.sdp);
        if (round == 0)
            first = text;
        EXPECT_EQ(text, first);
    }
    EXPECT_GT(osip_pool_waiting(), 50U);
}

} // namespace
} // namespace quorin
