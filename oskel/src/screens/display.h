// The two lines of the LCD, as every screen writes them.
#pragma once

#include <string>
#include <string_view>

#include "phone/oskel_app.h"

namespace oskel {

constexpr size_t any_length = std::string_view::npos;

// A limit counts the prefix that tells the UI server which line is meant.
std::string text_line(std::string_view text);
void show_text(oskel_app& phone, std::string_view text, size_t limit = any_length);
void show_number(oskel_app& phone, std::string_view number, size_t limit = any_length);
void clear_number(oskel_app& phone);

// Hands the number line to the UI server for input, with these digits in it already.
void prompt_number(oskel_app& phone, std::string_view digits);

// A text from the agent, translated.
void show_agent_text(oskel_app& phone, std::string_view text);

// The same for a "display" report, where "CALL END" goes without its reason.
void display_text(oskel_app& phone, std::string_view text);

// The dial buffer holds a limited number of digits, and drops the rest.
void set_dial_buffer(oskel_app& phone, std::string_view digits);
void append_key(oskel_app& phone, std::string_view key);

} // namespace oskel
