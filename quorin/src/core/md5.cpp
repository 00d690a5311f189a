#include "core/md5.h"

#include <bit>

namespace quorin {
namespace {

constexpr size_t steps_per_round = 16;
constexpr size_t length_field_size = 8;

// The integer part of 2^32 * |sin(step + 1)|.
constexpr uint32_t sines[] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr uint8_t rotations[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

uint32_t word_of(const md5_block& block, size_t index) {
    const uint8_t* bytes = &block[index % steps_per_round * 4];
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// The round's function of three state words, plus the input word that the step takes.
uint32_t mix(size_t step, uint32_t b, uint32_t c, uint32_t d, const md5_block& block) {
    switch (step / steps_per_round) {
    case 0: return ((b & c) | (~b & d)) + word_of(block, step);
    case 1: return ((b & d) | (c & ~d)) + word_of(block, 5 * step + 1);
    case 2: return (b ^ c ^ d) + word_of(block, 3 * step + 5);
    default: return (c ^ (b | ~d)) + word_of(block, 7 * step);
    }
}

void MD5Transform(std::array<uint32_t, 4>& state, const md5_block& block) {
    auto [a, b, c, d] = state;
    for (size_t step = 0; step < std::size(sines); ++step) {
        const uint32_t sum = a + mix(step, b, c, d, block) + sines[step];
        a = d;
        d = c;
        c = b;
        b += std::rotl(sum, rotations[step / steps_per_round][step % 4]);
    }
    state = {state[0] + a, state[1] + b, state[2] + c, state[3] + d};
}

void add_byte(md5_ctx& context, uint8_t byte) {
    context.block[context.length++ % context.block.size()] = byte;
    if (context.length % context.block.size() == 0)
        MD5Transform(context.state, context.block);
}

} // namespace

md5_ctx MD5Init() {
    return {.state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, .length = 0, .block = {}};
}

void MD5Update(md5_ctx& context, std::string_view data) {
    for (const char byte : data)
        add_byte(context, static_cast<uint8_t>(byte));
}

md5_digest MD5Final(md5_ctx& context) {
    const uint64_t bits = context.length * 8;
    add_byte(context, 0x80);
    while ((context.length + length_field_size) % context.block.size() != 0)
        add_byte(context, 0);
    for (size_t i = 0; i < length_field_size; ++i)
        add_byte(context, static_cast<uint8_t>(bits >> (8 * i)));

    md5_digest digest;
    for (size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<uint8_t>(context.state[i / 4] >> (8 * (i % 4)));
    return digest;
}

md5_digest MD5(std::string_view data) {
    md5_ctx context = MD5Init();
    MD5Update(context, data);
    return MD5Final(context);
}

std::string CvtHex(std::span<const uint8_t> bytes) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : bytes)
        text += {digits[byte >> 4], digits[byte & 0xf]};
    return text;
}

} // namespace quorin
