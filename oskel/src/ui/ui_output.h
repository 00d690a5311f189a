// What a client tells the UI server to show.
//
// Each operation returns the bytes of its last message; 0 when the message is too long to send; -1 when the
// write fails or there is no connection.
#pragma once

#include <span>
#include <string>

#include "ui/ui_client.h"

namespace oskel {

// The text as the message catalogue has it.
std::string translated(std::string_view text);

int ui_client_display(ui_client& client, std::string_view text);

// On the overlay connection.
int ui_client_display2(ui_client& client, std::string_view text);

// These translate their items.
int ui_client_menu(ui_client& client, std::span<const std::string> items);
int ui_client_record_menu(ui_client& client, std::span<const std::string> items);
int ui_client_pbook_menu(ui_client& client, std::span<const std::string> items);

// Takes the items as they are, and moves to `position` when that is above 0.
int ui_client_menu_canlocate(ui_client& client, std::span<const std::string> items, int position);

// `charset` is "DTMF" or "ALPHABET"; `length` is that of the text which the input already holds.
int ui_client_input(ui_client& client, std::string_view prompt, std::string_view charset, size_t length);
int ui_client_input_password(ui_client& client, std::string_view prompt, std::string_view charset,
                             size_t length);

int ui_client_show_icon_on(ui_client& client, std::string_view icon);
int ui_client_show_icon_off(ui_client& client, std::string_view icon);
int ui_client_set_lcd_contrast(ui_client& client, std::string_view contrast);
int ui_client_set_daytime_type(ui_client& client, int type);
int ui_client_display_bmp_photo(ui_client& client, int number);
int ui_client_cal_text_len(ui_client& client, std::string_view text);

} // namespace oskel
