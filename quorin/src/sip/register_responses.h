// What comes of a REGISTER: success, a challenge, a refusal or silence.
#pragma once

#include "stack/transaction.h"

namespace quorin {

void register_2xx_received(transaction& trans, const osip_message_t& response);
void register_3xx_received(transaction& trans, const osip_message_t& response);
void register_4xx_received(transaction& trans, const osip_message_t& response);

// For one that no response has settled.
void register_ended(transaction& trans);

} // namespace quorin
