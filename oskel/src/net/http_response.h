// The HTTP client's parser of responses. It reads the client's receive buffer, and touches the connection
// only to fill that: a buffer that is marked as the end of the data is parsed without one.
#pragma once

#include <string_view>

#include "net/httpc.h"

namespace oskel {

// Reads the status line and the headers, and leaves the buffer at the body. False, with errno set, on
// failure.
bool httpc_read_head(httpc& client, bool collect);

// Adds a block of header lines to the client's headers.
void _httpc_parse_headers(httpc& client, std::string_view block);

} // namespace oskel
