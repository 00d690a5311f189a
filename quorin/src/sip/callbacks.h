// Which handler hears of what from the SIP stack.
#pragma once

#include "model/phone.h"

namespace quorin {

void phone_set_callback(phone& ph);

} // namespace quorin
