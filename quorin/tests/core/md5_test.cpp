/*
 * Compares digests with fixed values, computed in one call and in two pieces.
 */
#include <gmock/gmock.h>

#include "core/md5.h"

namespace quorin {
namespace {

TEST(md5, matches_known_digests_on_both_sides_of_the_padding_boundary) {
    // Padding adds at least nine bytes: 55 + 9 just fills a 64-byte block, while 56 + 9 needs a
    // second.
    const std::pair<std::string, std::string_view> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {std::string(55, '\xe9'), "30abf1207e5a04797210e373fb6172f4"},
        {std::string(56, '\xe9'), "5cafc859052b4ab6cfd36829c3f5433f"},
        {std::string(64, '\xe9'), "231d36e96e93f3d5b002c95012ec74c4"},
        {std::string(1000, '\xe9'), "5bbd330398aec2e7d0ebcfa68068ec64"},
    };
    for (const auto& [input, digest] : cases) {
        EXPECT_EQ(CvtHex(MD5(input)), digest);

        md5_ctx context = MD5Init();
        // Splitting at a third, 18 of 55 bytes, leaves a partly filled block between the updates.
        MD5Update(context, input.substr(0, input.size() / 3));
        MD5Update(context, input.substr(input.size() / 3));
        EXPECT_EQ(CvtHex(MD5Final(context)), digest);
    }
}

} // namespace
} // namespace quorin
