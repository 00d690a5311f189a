#include "net/ciphers.h"

#include <algorithm>
#include <charconv>
#include <numeric>

#include "core/options.h"
#include "net/bytes.h"

namespace quorin {
namespace {

constexpr uint32_t delta = 0x9E3779B9;
constexpr uint32_t fast_cycles = 8;

uint32_t stir(uint32_t half) { return ((half << 4) ^ (half >> 5)) + half; }

bool for_each_block(std::span<char> data, fast_block (*cipher)(fast_block, const fast_key&, uint32_t)) {
    if (data.size() % fast_block_size != 0)
        return false;
    for (; !data.empty(); data = data.subspan(fast_block_size)) {
        byte_reader in({data.data(), fast_block_size});
        std::string out;
        for (const uint32_t half : cipher({in.u32(), in.u32()}, fast_crypt_key, fast_cycles))
            put_u32(out, half);
        out.copy(data.data(), fast_block_size);
    }
    return true;
}

const convert_ops& wh482_transform(int type) {
    switch (type) {
    case 2: return convert_8_ops;
    case 3: return parity_exchange_16_ops;
    case 4: return parity_exchange_8_ops;
    default: return convert_16_ops;
    }
}

} // namespace

std::optional<fast_key> parse_fast_key(std::string_view text) {
    constexpr size_t digits_per_word = 8;
    fast_key key{};
    if (text.size() != key.size() * digits_per_word)
        return std::nullopt;
    for (uint32_t& word : key) {
        const char* end = text.data() + digits_per_word;
        if (std::from_chars(text.data(), end, word, 16).ptr != end)
            return std::nullopt;
        text.remove_prefix(digits_per_word);
    }
    return key;
}

void set_crypto_key(std::span<const uint32_t> words) {
    if (words.size() == fast_crypt_key.size())
        std::copy(words.begin(), words.end(), fast_crypt_key.begin());
}

fast_block encipher_new(fast_block block, const fast_key& key, uint32_t cycles) {
    auto [y, z] = block;
    for (uint32_t sum = 0; cycles > 0; --cycles) {
        y += stir(z) ^ (sum + key[sum & 3]);
        sum += delta;
        z += stir(y) ^ (sum + key[(sum >> 11) & 3]);
    }
    return {y, z};
}

fast_block decipher_new(fast_block block, const fast_key& key, uint32_t cycles) {
    auto [y, z] = block;
    for (uint32_t sum = delta * cycles; cycles > 0; --cycles) {
        z -= stir(y) ^ (sum + key[(sum >> 11) & 3]);
        sum -= delta;
        y -= stir(z) ^ (sum + key[sum & 3]);
    }
    return {y, z};
}

bool fast_encrypt(std::span<char> data) { return for_each_block(data, encipher_new); }
bool fast_decrypt(std::span<char> data) { return for_each_block(data, decipher_new); }

rc4_state rc4_setup(std::string_view key) {
    rc4_state state;
    std::iota(state.m.begin(), state.m.end(), uint8_t{0});
    uint8_t j = 0;
    for (size_t i = 0; i < state.m.size(); ++i) {
        j += state.m[i] + (key.empty() ? 0 : key[i % key.size()]);
        std::swap(state.m[i], state.m[j]);
    }
    return state;
}

void rc4_crypt(rc4_state& state, std::span<char> data) {
    auto& [x, y, m] = state;
    for (char& byte : data) {
        y += m[++x];
        std::swap(m[x], m[y]);
        byte ^= m[(m[x] + m[y]) % m.size()];
    }
}

void rc4_crypt(std::string_view key, std::span<char> data) {
    rc4_state state = rc4_setup(key);
    rc4_crypt(state, data);
}

bool convert(const convert_ops& transform, std::span<char> data, int depth) {
    const size_t unit = transform.unit;
    if (depth < static_cast<int>(2 * unit))
        return false;
    const size_t pairs = std::min(data.size(), static_cast<size_t>(depth)) / (2 * unit);
    for (size_t i = 0; i < pairs; ++i) {
        const size_t left = transform.reverses ? i : 2 * i;
        const size_t right = transform.reverses ? 2 * pairs - 1 - i : left + 1;
        std::swap_ranges(&data[left * unit], &data[left * unit] + unit, &data[right * unit]);
    }
    return true;
}

void wh482_crypt(std::span<char> data) {
    if (gi_wh482_crypt)
        convert(wh482_transform(gi_wh482_crypt_t), data, gi_wh482_crypt_l);
}

} // namespace quorin
