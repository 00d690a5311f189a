// What a page can reach outside the browser: sockets and files. Pages of the local web server reach all of
// them, any other page only the telephone's own command inputs.
#pragma once

#include <string_view>

#include "browser/mxmltree.h"

namespace oskel {

// The target is "TCP:" or "STREAM:", or "UDP:" or "DGRAM:", and then "a.b.c.d:port" or the path of a Unix
// socket.
bool browser_send_msg(page_origin sender, std::string_view target, std::string_view message);

// Writes over the start of a file that exists.
bool browser_write_file(page_origin writer, std::string_view path, std::string_view text);

} // namespace oskel
