// The configuration store that both programs share.
//
// Saved values are the KEY=value lines of /etc/syscfg. Values written since the last save live under /tmp,
// where every process sees them and a restart of the telephone forgets them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Nothing when the key has no value. An empty text is a value.
std::optional<std::string> getsyscfg(std::string_view key);

// Fails for a key or a value that would not read back as this one setting.
bool setsyscfg(std::string_view key, std::string_view value);

// Makes the values written so far permanent.
bool syscfg_save();

} // namespace platform
