// A STUN message. One that parses is encoded again, and must then still name the same address.
#include <gtest/gtest.h>

#include "harness/target.h"
#include "net/stun.h"

namespace fuzz {

void run(std::string_view input) {
    const auto message = quorin::stunParseMessage(input, true);
    if (!message)
        return;
    const tight_copy encoded(quorin::stunEncodeMessage(*message, "password", true));
    const auto again = quorin::stunParseMessage(encoded.text(), false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->mapped_address, message->mapped_address);
}

} // namespace fuzz
