// The way out: from a finished message to the queue of the SIP socket.
#pragma once

#include "model/phone.h"

namespace quorin {

// On a new client transaction, to wherever its routes and its target say. Null on failure.
transaction* send_request(phone& ph, sip_message request);

// The stack's send callbacks: a message, and the bytes of a response again.
std::string send_msg(transaction& trans, osip_message_t& message, const host_port& destination);
void send_again(sip_stack& stack, std::string_view bytes, const host_port& destination);

// The bytes to send; none when the message cannot be written.
std::string cal_message_len(osip_message_t& message);

// Logs the bytes and queues them; those for a host name wait for the resolver.
void msg_send(phone& ph, std::string_view bytes, const host_port& destination);

} // namespace quorin
