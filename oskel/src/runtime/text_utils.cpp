/*
 * Helpers for zero-ended 16-bit texts and for byte texts, each independent of any state.
 */
#include "runtime/text_utils.h"

#include <algorithm>

#include "platform/text.h"

namespace oskel {

size_t strlen16bit(const char16_t* text) { return std::u16string_view(text).size(); }

char16_t* strcpy16bit(std::span<char16_t> destination, const char16_t* text) {
    // Counts the zero unit: a text of 3 units needs room for 4. Nothing is written when it does
    // not fit.
    const size_t units = strlen16bit(text) + 1;
    if (units > destination.size())
        return nullptr;
    std::copy_n(text, units, destination.begin());
    return destination.data();
}

int strcmp16bit(const char16_t* a, const char16_t* b) {
    // Testing `a` for the end is enough, because a `b` that ends earlier already differs.
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a - *b;
}

std::u16string strdup16bit(const char16_t* text) { return text; }

std::u16string strto16bit(std::string_view text) {
    const auto bytes = platform::bytes_of(text);
    return {bytes.begin(), bytes.end()};
}

int qnstrcmp(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return static_cast<int>(a.size()) - static_cast<int>(b.size());
    const size_t middle = a.size() / 2;
    // The test for empty must come first, since an empty text has no front. Two empty texts
    // therefore give -1.
    if (a.empty() || a.front() != b.front() || a.back() != b.back() || a[middle] != b[middle])
        return -1;
    return a.substr(1).compare(b.substr(1));
}

uint32_t r5_hash(std::string_view text, size_t count) {
    uint32_t hash = 0;
    for (const char byte : platform::before(text.substr(0, count), '\0')) {
        const auto c = static_cast<int8_t>(byte); // the same hash whether or not `char` has a sign
        // For "a", 97, this is (0 + 1552 + 6) * 11 = 17138. The sum is unsigned, so it wraps on
        // overflow.
        hash = (hash + static_cast<uint32_t>(c * 16 + (c >> 4))) * 11;
    }
    return hash;
}

} // namespace oskel
