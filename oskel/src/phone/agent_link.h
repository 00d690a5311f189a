// The link with the call agent: its reports come in as datagrams, or from any local writer through a FIFO,
// and the telephone's commands go back to whoever sent the last datagram.
#pragma once

#include <string>
#include <string_view>

#include "phone/oskel_app.h"

namespace oskel {

// Binds the sockets and opens the FIFO. From then on every line that arrives goes to `process_vum_info`.
bool agent_link_open(oskel_app& phone);

// Sends one command, and returns the bytes sent. Until the agent has been heard from, and when it is gone,
// the command is lost: the result is -1, and nothing is tried again later.
int vumctrl_write(oskel_app& phone, std::string_view text);

inline int vumctrl_write_dial_digit(oskel_app& phone, std::string_view text) {
    return vumctrl_write(phone, text);
}

// Writes the text as one line to a FIFO that has a reader. The bytes written, or -1.
int fifo_write(const std::string& path, std::string_view text);

} // namespace oskel
