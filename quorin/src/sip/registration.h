// An account's registration: the REGISTERs, and the timers that send them.
#pragma once

#include "model/phone.h"

namespace quorin {

// The soonest that a request is tried again when the answer to it got us no further.
constexpr seconds retry_pause{5};

// The REGISTERs go out on the loop's next turn.
void group_register(group& grp);
void alias_register(alias& account);
void alias_unregister(alias& account);

// Timer callbacks: a REGISTER for every binding of the account, or for the one.
int alias_register_timer(alias& account);
int contact_register_timer(contact& binding);

void restart_register_timer(alias& account, milliseconds delay);
void stop_register_timers(alias& account); // those of its bindings too

// An INVITE got no answer at all, so the server may be gone: the group's account registers afresh, and so
// does its backup.
void group_doubt_registration(group& grp);

// With credentials if the binding has kept a challenge.
bool alias_register_send(contact& binding, std::optional<std::string_view> redirect = std::nullopt);

// The number by which the user interface knows a binding under --mul-num.
inline int ui_number_of(const contact& binding) { return binding.id + 2; }

// The seconds that a 2xx to a REGISTER or a SUBSCRIBE grants us, or -1. The cap holds under --exp-mode.
int get_expires_in_response(const phone& ph, const osip_message_t& response, int cap);

// Half the expiry.
milliseconds refresh_interval(int expires);

} // namespace quorin
