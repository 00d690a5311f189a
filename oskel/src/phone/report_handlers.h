// The agent's reports that hold whatever the screen. Each handler gets what follows the report's name.
#pragma once

#include <string_view>

#include "phone/oskel_app.h"

namespace oskel {

// Accounts and the network.
void handle_login_status(oskel_app& phone, std::string_view account);
void handle_logout_status(oskel_app& phone, std::string_view account);
void handle_network_up(oskel_app& phone, std::string_view);
void handle_network_down(oskel_app& phone, std::string_view);
void handle_link_down(oskel_app& phone, std::string_view);

// Calls.
void handle_connected(oskel_app& phone, std::string_view);
void handle_dtmf_mode(oskel_app& phone, std::string_view flag);
void handle_conf_info(oskel_app& phone, std::string_view parties);
void handle_line_status(oskel_app& phone, std::string_view status);
void handle_dispatch(oskel_app& phone, std::string_view line_and_number);
void handle_dnd(oskel_app& phone, std::string_view state);

// This one gets the whole line, because the case of its name matters.
void handle_scri(oskel_app& phone, std::string_view line);

// Lamps and the display.
void handle_mwi(oskel_app& phone, std::string_view count);
void handle_missed_call_readed(oskel_app& phone, std::string_view line);
void handle_led(oskel_app& phone, std::string_view name_and_state);
void handle_contrast(oskel_app& phone, std::string_view level);

} // namespace oskel
