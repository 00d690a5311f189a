// Literal bytes for the tests of the gateway's protocol.
#pragma once

#include <string>

#include "platform/text.h"

namespace quorin {

// "01 ff" gives two bytes.
inline std::string hex(std::string_view digits) {
    std::string bytes;
    const std::string packed = platform::replace_all(digits, " ", "");
    for (size_t i = 0; i < packed.size(); i += 2)
        bytes += static_cast<char>(platform::to_int(packed.substr(i, 2), 16));
    return bytes;
}

inline std::string name_field(std::string name) { return name.append(32 - name.size(), '\0'); }

} // namespace quorin
