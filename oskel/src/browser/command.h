// The built-in module "command": "set" and "del" for the browser's variables, and "exec" for fragments.
#pragma once

#include "browser/modules.h"

namespace oskel {

extern const ext_module ext_command;

} // namespace oskel
