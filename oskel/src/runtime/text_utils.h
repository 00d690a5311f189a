// Texts of 16-bit units, a quick comparison and a hash.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace oskel {

// A 16-bit text ends with a zero unit.
size_t strlen16bit(const char16_t* text);

// The destination, or null when the text and its zero unit do not fit.
char16_t* strcpy16bit(std::span<char16_t> destination, const char16_t* text);

// The difference of the first units that differ.
int strcmp16bit(const char16_t* a, const char16_t* b);

std::u16string strdup16bit(const char16_t* text);

// A unit for each byte.
std::u16string strto16bit(std::string_view text);

// 0 for equal texts that are not empty. Looks at the lengths, the ends and the middle first, so it gives no
// order.
int qnstrcmp(std::string_view a, std::string_view b);

// Of at most `count` characters, up to a NUL.
uint32_t r5_hash(std::string_view text, size_t count);

} // namespace oskel
