// The hook machine: follows which of the handset, the speaker and the headset carries the call, takes and
// releases the line, and tells a hook flash from a hang-up.
#pragma once

#include <memory>

#include "devices/state_machine.h"
#include "phone/oskel_app.h"

namespace oskel {

enum class handset_state { unknown, down, lifted };

struct hook_device : state_machine {
    explicit hook_device(oskel_app& phone) : owner(phone) {}

    oskel_app& owner; // its screen gets "HookOff", "HookOn" and "HookFlash"
    platform::unique_fd fd;
    sock_watch watch;
    handset_state handset = handset_state::unknown;
    bool flash_pending = false; // the handset is down, but may still come up again
};

// Empty on a telephone whose hook switch cannot be read.
extern std::unique_ptr<hook_device> hook;

bool create_hook(oskel_app& owner);

// These do nothing, and are false, without a hook machine.
void emit_hook_event(std::string_view event);
bool hook_in_idle();
bool headset_in_use();

// As if the user had pressed the headset key, or else the speaker key.
void press_handsfree_key(bool headset);

// The milliseconds for which the handset may be down in a flash. 0 when there is no flash.
int get_flash_len();

bool spk_led_as_hs_led();

} // namespace oskel
