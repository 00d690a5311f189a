// What comes of an INVITE or a re-INVITE that this side sent.
#pragma once

#include "stack/transaction.h"

namespace quorin {

void ict_status_1xx_received(transaction& trans, osip_message_t& response);
void ict_status_2xx_received(transaction& trans, osip_message_t& response);
void ict_status_3xx_received(transaction& trans, osip_message_t& response);
void ict_status_4xx_received(transaction& trans, osip_message_t& response);
void ict_status_err_received(transaction& trans, osip_message_t& response);

// The end of an INVITE's transaction, in either direction.
void invite_ended(transaction& trans);

} // namespace quorin
