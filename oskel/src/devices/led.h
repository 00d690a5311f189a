// The hold, message, speaker and mute LEDs. An operation on one that the board does not have does nothing.
#pragma once

#include <memory>

#include "devices/state_machine.h"

namespace oskel {

struct led : state_machine {
    int line = -1;
    bool invert = false;
    bool phase = false; // lit by the last blink
    milliseconds interval{100};
    int mode = -1; // the value that it was last set to; setting that again does nothing
};

// Starts off.
std::unique_ptr<led> create_led(int line, bool invert);

// The first expiry turns it on, the next off.
void make_led_blinking(led& light, milliseconds interval);

// Leaves it off.
void stop_led_blinking(led& light);

// Each creates its LED from the settings; false when they name no line.
bool hold_led_create();
bool msg_led_create();
bool spk_led_create();
bool mute_led_create();

// Creates the four and starts the run LED's fast blinking.
void led_init();

// The message LED blinks fast while the telephone rings, and else slowly while messages or missed calls wait.
enum class msg_led_mode { off = 0, ringing_on = 1, ringing_off = 2, waiting_on = 3, waiting_off = 4 };

void msg_led_blinking(msg_led_mode mode);
void message_led(bool on);
void hold_led_blinking(bool on);
void speaker_led(bool on);
void speaker_led_blinking(bool on);

// One LED shows either the mute switch or, as the run LED, the login state.
bool mute_led_as_run_led();
void mute_led(bool on);
void run_led_blinking(bool on, milliseconds interval);

} // namespace oskel
