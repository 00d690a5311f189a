// Whether a headset is plugged in.
#pragma once

#include <string_view>

namespace oskel {

// As last polled. A telephone that cannot tell takes it to be there.
extern bool headset_plugin;

// Polls from now on, and tells the hook machine when the headset is pulled out. False when the telephone has
// no input for it.
bool headset_poller_create();

// Whether there is a headset and the setting asks for it.
bool headset_is_chosen(std::string_view setting);

// Whether a call that the telephone takes hands-free by itself goes to the headset.
inline bool default_headset_dev() { return headset_is_chosen("DEF_HF_DEV"); }

} // namespace oskel
