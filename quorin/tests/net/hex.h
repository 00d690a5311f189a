// Wire bytes as the tests write them.
#pragma once

#include <random>
#include <string>

#include "platform/text.h"

namespace quorin {

// Blanks only help the reader.
inline std::string hex(std::string_view text) {
    const std::string digits = platform::replace_all(text, " ", "");
    std::string bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

// Calls `take` with every beginning of the message, and with copies that have random bytes changed or added.
// Each lies in memory of just its size, so that the sanitizer sees a step beyond it.
void for_each_mangled(const std::string& message, auto take) {
    for (size_t size = 0; size < message.size(); ++size) {
        std::vector<char> cut(message.data(), message.data() + size);
        take(std::span(cut));
    }
    std::minstd_rand random;
    for (int round = 0; round < 2000; ++round) {
        std::vector<char> changed(message.size() + (round % 4 == 0 ? random() % 300 : 0));
        message.copy(changed.data(), message.size());
        for (int count = round % 5; count >= 0; --count)
            changed[random() % changed.size()] = static_cast<char>(random());
        take(std::span(changed));
    }
}

} // namespace quorin
