#include "devices/board_settings.h"

#include <cstdlib>

#include "platform/syscfg.h"

namespace oskel {

std::optional<int> board_setting(std::string_view key) {
    const std::string text = platform::getsyscfg(key).value_or("");
    if (text.empty())
        return std::nullopt;
    return static_cast<int>(strtoul(text.c_str(), nullptr, 0));
}

} // namespace oskel
