// The phone's configuration: its servers, and its groups with their lines and accounts.
#pragma once

#include "app/command_line.h"
#include "model/phone.h"

namespace quorin {

// From the command line. Ends the program when it finds no line.
bool phone_set_config(phone& ph, const cmd_config& config);

// From the keys of the environment or the store.
bool phone_set_config_from_syscfg(phone& ph);

} // namespace quorin
