// MD5 (RFC 1321), for the protocols that prescribe it: digest authentication and the relay's login.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorin {

using md5_digest = std::array<uint8_t, 16>;
using md5_block = std::array<uint8_t, 64>;

struct md5_ctx {
    std::array<uint32_t, 4> state;
    uint64_t length; // in bytes, of all input so far
    md5_block block; // the input since the last full block
};

md5_ctx MD5Init();
void MD5Update(md5_ctx& context, std::string_view data);
md5_digest MD5Final(md5_ctx& context);

md5_digest MD5(std::string_view data);

// Two lower-case hexadecimal digits for each byte.
std::string CvtHex(std::span<const uint8_t> bytes);

} // namespace quorin
