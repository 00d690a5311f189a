// What a page can reach outside the browser: sockets and files. Pages of the local web server reach all of
// them. Any other page reaches none: the agent's reports and the commands that it takes would let it ring,
// show a caller who never called, or call whom it likes. It may only ask, on a key that the user pressed,
// for a number to be dialled.
#pragma once

#include <string_view>

#include "browser/mxmltree.h"

namespace oskel {

struct page_sender {
    page_origin origin;
    bool on_users_key = false; // a fragment that runs for a key, not while a page loads or times out
};

// The target is "TCP:" or "STREAM:", or "UDP:" or "DGRAM:", and then "a.b.c.d:port" or the path of a Unix
// socket.
bool browser_send_msg(page_sender sender, std::string_view target, std::string_view message);

// Writes over the start of a file that exists.
bool browser_write_file(page_sender writer, std::string_view path, std::string_view text);

} // namespace oskel
