// When a transaction repeats its message and when it ends (RFC 3261, section 17). For the stack's own use.
#pragma once

#include "stack/transaction.h"

namespace quorin {

constexpr milliseconds slowest_repeat = 4s; // of a final response, and of a request that was heard
constexpr milliseconds peer_patience = 32s; // timers D, H and J
constexpr milliseconds network_delay = 5s;  // timers I and K

// Arms the timers of the state that the transaction has just entered.
void transaction_enter_state(transaction& trans);

// Arms the next repeat, and gives the event for the one that is due.
type_t transaction_repeat(transaction& trans);

// The event that ends the transaction when `expires_at` has passed.
type_t transaction_expiry_event(const transaction& trans);

// Brings the stack's schedule up to date with the transaction's timers.
void transaction_schedule(transaction& trans);

} // namespace quorin
