// The SIP socket: datagrams out of its queue, and datagrams in, through the filters, to the stack.
#pragma once

#include "core/ksock.h"
#include "model/phone.h"

namespace quorin {

// The socket's callbacks. It is registered for the phone.
void transport_send(ksock& sock);
void transport_recv(ksock& sock);
void transport_error(ksock& sock);

// What follows receiving and deciphering a datagram from `source`.
void transport_handle(phone& ph, std::string_view datagram, const sockaddr_in& source);

// Switches the spam filter off if its pattern does not compile.
void transport_start_spam_filter();

} // namespace quorin
