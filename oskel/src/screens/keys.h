// The keys that do the same on several screens.
#pragma once

#include <string_view>

#include "phone/oskel_app.h"

namespace oskel {

// For the hook machine.
void handle_speaker_key();
void handle_headset_key();

// For the agent: enter, conference, flash, hold and transfer, and a flash of the hook.
void send_key(oskel_app& phone, std::string_view key);
void handle_hook_flash(oskel_app& phone);

// For the menu browser.
void open_page(oskel_app& phone, std::string_view url);
void oskel_main_menu(oskel_app& phone);
void handle_vm_key(oskel_app& phone);
void handle_phonebook_key(oskel_app& phone);
void handle_dnd_key(oskel_app& phone);
constexpr auto oskel_main_menu2 = oskel_main_menu;

// Runs a programmable key's text: "number(label)" is dialled, "http..." is opened, and anything else is a
// command for the agent.
void key_redefined(oskel_app& phone, std::string_view text);

// Runs the key's text, which is its setting "F<key>_KEY_<use>". A key that is not redefined is a line key.
void programmable_key(oskel_app& phone, std::string_view key, const char* use,
                      void (*line_key)(oskel_app& phone, int line));

// Tells the agent to change to that line's call.
void switch_to_line(oskel_app& phone, int line);

} // namespace oskel
