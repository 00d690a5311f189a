#include "ui/ui_output.h"

#include <libintl.h>

#include "platform/files.h"
#include "platform/text.h"
#include "ui/ui_protocol.h"

namespace oskel {
namespace {

constexpr size_t max_number_length = 4;
constexpr size_t max_measured_length = 511;

int ui_client_write(const std::unique_ptr<ui_connection>& connection, char type, std::string_view payload) {
    const auto frame = ui_client_frame(type, payload);
    if (!frame)
        return 0;
    return connection && platform::write_all(connection->fd.get(), *frame) ? static_cast<int>(frame->size())
                                                                           : -1;
}

int send_message(ui_client& client, char type, std::string_view payload) {
    return ui_client_write(client.connection, type, payload);
}

int send_number(ui_client& client, char type, int number) {
    return send_message(client, type, platform::cut(std::to_string(number), max_number_length));
}

std::string untranslated(std::string_view text) { return std::string(text); }

int send_menu(ui_client& client, char type, std::span<const std::string> items,
              std::string (*shown)(std::string_view) = translated) {
    std::string lines;
    for (const std::string& item : items)
        lines.append(shown(item)).push_back('\n');
    if (!lines.empty())
        lines.pop_back();
    return send_message(client, type, lines);
}

int send_input(ui_client& client, char type, std::string_view prompt, std::string_view charset,
               size_t length) {
    int sent = send_message(client, type, prompt);
    if (sent > 0 && (charset == "DTMF" || charset == "ALPHABET"))
        sent = send_message(client, 'S', charset);
    if (sent > 0 && length > 0)
        sent = send_message(client, 'L', std::to_string(length));
    return sent;
}

} // namespace

std::string translated(std::string_view text) {
    // Under the empty text a catalogue keeps its own header.
    return text.empty() ? "" : gettext(std::string(text).c_str());
}

int ui_client_display(ui_client& client, std::string_view text) { return send_message(client, 'T', text); }

int ui_client_display2(ui_client& client, std::string_view text) {
    return ui_client_write(client.overlay, 'T', text);
}

int ui_client_menu(ui_client& client, std::span<const std::string> items) {
    return send_menu(client, 'M', items);
}

int ui_client_record_menu(ui_client& client, std::span<const std::string> items) {
    return send_menu(client, 'R', items);
}

int ui_client_pbook_menu(ui_client& client, std::span<const std::string> items) {
    return send_menu(client, 'B', items);
}

int ui_client_menu_canlocate(ui_client& client, std::span<const std::string> items, int position) {
    const int sent = send_menu(client, 'M', items, untranslated);
    if (sent <= 0 || position <= 0)
        return sent;
    return send_message(client, 'p', platform::format("%x", position));
}

int ui_client_input(ui_client& client, std::string_view prompt, std::string_view charset, size_t length) {
    return send_input(client, 'I', prompt, charset, length);
}

int ui_client_input_password(ui_client& client, std::string_view prompt, std::string_view charset,
                             size_t length) {
    return send_input(client, 'P', prompt, charset, length);
}

int ui_client_show_icon_on(ui_client& client, std::string_view icon) {
    return send_message(client, 'N', icon);
}

int ui_client_show_icon_off(ui_client& client, std::string_view icon) {
    return send_message(client, 'F', icon);
}

int ui_client_set_lcd_contrast(ui_client& client, std::string_view contrast) {
    return send_message(client, 'l', contrast);
}

int ui_client_set_daytime_type(ui_client& client, int type) { return send_number(client, 'r', type); }

int ui_client_display_bmp_photo(ui_client& client, int number) { return send_number(client, 'B', number); }

int ui_client_cal_text_len(ui_client& client, std::string_view text) {
    return send_message(client, 'l', text.substr(0, max_measured_length));
}

} // namespace oskel
