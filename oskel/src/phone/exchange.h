// One request and its reply on a connection to a local server. All of it blocks the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oskel {

// The room for a form, as `_encode_contents` counts it.
constexpr size_t form_size = 128;

// False, with errno set, unless every byte went out.
bool send_whole(int fd, std::string_view request);

// Reads until the server closes the connection or `limit` bytes have come. Nothing, with errno set, on an
// error.
std::optional<std::string> receive_data(int fd, size_t limit);

// Posts an encoded form to the local web server, and gives the beginning of its reply, headers included.
// Nothing when the form could not be delivered.
std::optional<std::string> post_form(std::string_view path, std::string_view body);

} // namespace oskel
