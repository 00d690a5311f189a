// The requests other than INVITE that concern a call.
#pragma once

#include "stack/transaction.h"

namespace quorin {

void nist_cancel_received(transaction& trans, osip_message_t& cancel);
void nist_bye_received(transaction& trans, osip_message_t& bye);
void nist_info_received(transaction& trans, osip_message_t& info);

// This side becomes the transferee. False when it refuses, without having answered.
bool refer_process(transaction& trans, const osip_message_t& refer);

// The transferee reports how our transfer is going.
void process_notify_for_refer(transaction& trans, const osip_message_t& notify);

} // namespace quorin
