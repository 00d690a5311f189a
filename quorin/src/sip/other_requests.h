// The requests that need no call: OPTIONS, NOTIFY and MESSAGE.
#pragma once

#include "stack/transaction.h"

namespace quorin {

void nist_options_received(transaction& trans, osip_message_t& options);

// One for an event other than "message-summary" and "refer" is never answered.
void nist_notify_received(transaction& trans, osip_message_t& notify);
bool nist_notify_is_answered(const osip_message_t& notify);

// MESSAGE and REFER. Any other method is never answered.
void nist_unknown_request_received(transaction& trans, osip_message_t& request);
bool nist_unknown_is_answered(const osip_message_t& request);

} // namespace quorin
