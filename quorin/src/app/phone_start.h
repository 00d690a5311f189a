// Bringing a configured phone onto the network.
#pragma once

#include "model/phone.h"

namespace quorin {

enum class address_result { found, try_again, no_server };

// Finds the local address: the one from which the system would reach the server.
address_result phone_set_addr(phone& ph);

// Opens the SIP socket, and then every line's link to its user interface.
bool phone_create_socket(phone& ph);

} // namespace quorin
