// The signalling ciphers: the input as a received frame of each, and as a datagram sent through each and
// back.
#include <gtest/gtest.h>

#include "harness/target.h"
#include "net/cipher_frames.h"
#include "net/ciphers.h"
#include "platform/text.h"

namespace fuzz {
namespace {

using namespace quorin;

constexpr vos_crypt account{"100", "secret"};

std::optional<std::string_view> vos_unframe(std::span<char> frame) {
    return vos_crypt_decrypt(frame, [](std::string_view id) {
        return id == account.id ? std::optional(account.password) : std::nullopt;
    });
}

// What is no frame stays as it was: the agent goes on to read it as plain text.
std::optional<std::string> opened(std::string_view frame, auto unframe) {
    tight_copy copy(frame);
    if (const auto datagram = unframe(copy.bytes))
        return std::string(*datagram);
    EXPECT_EQ(copy.text(), frame);
    return std::nullopt;
}

} // namespace

void run(std::string_view input) {
    opened(input, fast_unframe);
    opened(input, vos_unframe);
    opened(input, olm_decrypt);
    check_packet(input);
    if (input.empty())
        return;

    EXPECT_EQ(opened(vos_crypt_encrypt(account, input), vos_unframe), input);
    EXPECT_EQ(opened(olm_encrypt(input), olm_decrypt), input);
    EXPECT_TRUE(opened(fast_frame(input), fast_unframe));

    tight_copy data(input);
    const int depth = input.front(); // negative ones too
    for (const convert_ops& transform :
         {convert_16_ops, convert_8_ops, parity_exchange_16_ops, parity_exchange_8_ops}) {
        convert(transform, data.bytes, depth);
        convert(transform, data.bytes, depth);
    }
    rc4_crypt(input, data.bytes);
    rc4_crypt(input, data.bytes);
    EXPECT_EQ(data.text(), input);
}

} // namespace fuzz
