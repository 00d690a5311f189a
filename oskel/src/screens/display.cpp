/*
 * Builds the prefixed texts by which the UI server tells the text line from the number line, and
 * keeps the dial buffer within its limit. Other screens write through these helpers, so prefix and
 * cut are applied in one place.
 */
#include "screens/display.h"

#include "platform/text.h"
#include "ui/ui_output.h"

namespace oskel {
namespace {

constexpr size_t number_line_width = 14;
constexpr size_t max_agent_text_length = 126;

std::string number_line(std::string_view number) { return std::string("DTMF:").append(number); }

} // namespace

std::string text_line(std::string_view text) { return std::string("ALPHABET:").append(text); }

void show_text(oskel_app& phone, std::string_view text, size_t limit) {
    // The cut follows the prefix: of a limit of 31, "ALPHABET:" uses 9 and leaves 22 characters.
    ui_client_display(phone, platform::cut(text_line(text), limit));
}

void show_number(oskel_app& phone, std::string_view number, size_t limit) {
    ui_client_display(phone, platform::cut(number_line(number), limit));
}

void clear_number(oskel_app& phone) { show_number(phone, std::string(number_line_width, ' ')); }

void prompt_number(oskel_app& phone, std::string_view digits) {
    ui_client_input(phone, number_line(digits), "DTMF", digits.size());
}

void show_agent_text(oskel_app& phone, std::string_view text) {
    show_text(phone, translated(text), max_agent_text_length);
}

void display_text(oskel_app& phone, std::string_view text) {
    constexpr std::string_view call_end = "CALL END";
    // The reason is dropped before translation, so the bare "CALL END" is what gets looked up.
    show_agent_text(phone, text.starts_with(call_end) ? call_end : text);
}

void set_dial_buffer(oskel_app& phone, std::string_view digits) {
    phone.state_data = platform::cut(digits, named_state::max_data_length);
}

void append_key(oskel_app& phone, std::string_view key) {
    // An empty key adds nothing, and once the buffer is full a further key is cut off again.
    set_dial_buffer(phone, phone.state_data + platform::cut(key, 1));
}

} // namespace oskel
