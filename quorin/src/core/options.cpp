#include "core/options.h"

#include <cstdlib>

#include "platform/syscfg.h"

namespace quorin {

std::optional<std::string> getcfg(const std::string& key) {
    if (gi_syscfg_type == config_source::store)
        return platform::getsyscfg(key);
    if (const char* value = gi_syscfg_type == config_source::environment ? getenv(key.c_str()) : nullptr)
        return value;
    return std::nullopt;
}

} // namespace quorin
