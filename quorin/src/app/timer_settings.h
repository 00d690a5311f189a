// The SIP timers' settings. They come from the configuration store, wherever the rest comes from.
#pragma once

namespace quorin {

void set_osip_default_value();

} // namespace quorin
