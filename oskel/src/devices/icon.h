// The icons of the LCD. They go to the connection that their client has at the time.
#pragma once

#include "ui/ui_client.h"

namespace oskel {

// The client outlives the icon.
struct icon {
    icon(ui_client& shown_by, int icon_number);

    timer blink_timer;
    ui_client& client;
    int number;
    bool phase = false; // shown by the last blink
};

// These end the blinking.
void icon_on(icon& sign);
void icon_off(icon& sign);

// Two seconds on, two seconds off.
void icon_blinking(icon& sign);

// The phone's own icons, which live as long as its client.
struct phone_icons {
    explicit phone_icons(ui_client& shown_by);

    icon phone;   // the handset is off the hook
    icon message; // messages wait
};

void phone_icon(phone_icons& icons, bool on);
void msg_icon(phone_icons& icons, bool on);
void miss_call_icon(ui_client& phone, bool on);

} // namespace oskel
