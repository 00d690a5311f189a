// Forms as HTTP carries them: name=value pairs joined by "&".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace oskel {

struct httpc_var {
    std::string name;
    std::string value;

    bool operator==(const httpc_var&) const = default;
};

// Appends one encoded pair. `size` is the room for the body and a terminator; a pair that does not fit is
// refused and leaves the body as it was.
bool _encode_contents(std::string_view name, std::string_view value, std::string& body, size_t size);

std::vector<httpc_var> _httpc_parse_content(std::string_view form);

// A "%" without two hexadecimal digits stands for itself.
std::string url_decode(std::string_view text);

// Escapes only what would break a request line: blanks and control characters.
std::string url_escape_controls(std::string_view text);

} // namespace oskel
