// The signalling ciphers that work in place: the fast cipher, RC4 and the WH482 transforms. Like the framed
// ones they get SIP past filters that look for it. They keep nothing secret and detect no forgery.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorin {

// The fast cipher: XTEA with 8 cycles, each block on its own.

using fast_key = std::array<uint32_t, 4>;
using fast_block = std::array<uint32_t, 2>;
constexpr size_t fast_block_size = 8;

// The setting "SIP_FAST_CRYPT_KEY", with its default.
inline fast_key fast_crypt_key = {0x7c21e5d3, 0x19b4a06f, 0x5e8d327a, 0x2f6c91b8};

// Exactly 32 hexadecimal digits, eight for each word.
std::optional<fast_key> parse_fast_key(std::string_view text);

// Does nothing unless it is given four words.
void set_crypto_key(std::span<const uint32_t> words);

fast_block encipher_new(fast_block block, const fast_key& key, uint32_t cycles);
fast_block decipher_new(fast_block block, const fast_key& key, uint32_t cycles);

// False, and nothing changes, unless the data is whole blocks.
bool fast_encrypt(std::span<char> data);
bool fast_decrypt(std::span<char> data);

// RC4

struct rc4_state {
    uint8_t x = 0;
    uint8_t y = 0;
    std::array<uint8_t, 256> m{};
};

// An empty key works as one zero byte.
rc4_state rc4_setup(std::string_view key);
void rc4_crypt(rc4_state& state, std::span<char> data);

// From the start of the key stream, as for every datagram.
void rc4_crypt(std::string_view key, std::span<char> data);

// The WH482 transforms shuffle the units of a datagram's first bytes. Each is its own inverse.

struct convert_ops {
    size_t unit;   // in bytes
    bool reverses; // the order of all the units; otherwise that of each pair
};

constexpr convert_ops convert_16_ops{.unit = 2, .reverses = true};
constexpr convert_ops convert_8_ops{.unit = 1, .reverses = true};
constexpr convert_ops parity_exchange_16_ops{.unit = 2, .reverses = false};
constexpr convert_ops parity_exchange_8_ops{.unit = 1, .reverses = false};

// Touches at most `depth` bytes, and only whole pairs of units. False for a depth too small for one pair.
bool convert(const convert_ops& transform, std::span<char> data, int depth);

// With the transform and the depth of the command line, in either direction.
void wh482_crypt(std::span<char> data);

} // namespace quorin
