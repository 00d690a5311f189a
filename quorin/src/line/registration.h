// The line's handlers for the results of registration, for logging in and out, and for hardware failure.
#pragma once

#include "model/line.h"

namespace quorin {

int on_idle_lne_connect(line& ln);
int on_idle_lne_disconnect(line& ln);
int on_idle_lue_logout(line& ln);
int on_logout_lue_login(line& ln);

int on_idle_error_lne_connect(line& ln);
int on_idle_error_lne_auth(line& ln);
int on_idle_error_lne_reauth(line& ln);
int on_idle_error_lne_errid(line& ln);

int on_dial_lne_disconnect(line& ln);
int on_dial_error_lne_connect(line& ln);

// The table alone acts on these.
int on_registry_fail(line& ln);
int on_hw_fail(line& ln);

} // namespace quorin
