// An account's subscription to message waiting.
#pragma once

#include "model/phone.h"

namespace quorin {

// The first SUBSCRIBE follows once the account is registered.
void group_subscriber(group& grp);
void alias_subscriber(alias& account);

void subscribe_2xx_received(transaction& trans, const osip_message_t& response);
void subscribe_4xx_received(transaction& trans, const osip_message_t& response);

// For one that did not succeed.
void subscribe_ended(transaction& trans);

} // namespace quorin
