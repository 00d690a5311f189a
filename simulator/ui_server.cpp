#include "simulator/ui_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>

#include "platform/text.h"

namespace phonesim {
namespace {

using platform::after;
using platform::before;

constexpr size_t header_size = 5; // the type and four digits of length
constexpr size_t max_payload_sent = 255;
constexpr int programmable_keys = 10;

constexpr char enter_key = 'S';
constexpr char cancel_key = 'C';
constexpr char up_key = 'u';
constexpr char down_key = 'd';
constexpr std::string_view dial_keys = "0123456789*#";

constexpr std::pair<std::string_view, char> function_keys[] = {
    {"enter", enter_key}, {"cancel", cancel_key}, {"up", up_key},    {"down", down_key}, {"left", 'l'},
    {"right", 'r'},       {"esc", 'B'},           {"menu", 'M'},     {"speaker", 'R'},   {"headset", 'H'},
    {"mute", 'E'},        {"hold", 'h'},          {"transfer", 't'}, {"conf", 'c'},      {"flash", 'f'},
    {"redial", 'i'},      {"phonebook", 'P'},     {"message", 's'},
};

constexpr std::string_view text_prefix = "ALPHABET:";
constexpr std::string_view number_prefix = "DTMF:";

bool is_dial_key(char key) { return dial_keys.find(key) != std::string_view::npos; }

char key_that_carries(char character) {
    constexpr std::string_view key_of_letter = "22233344455566677778889999";
    const int letter = tolower(static_cast<unsigned char>(character)) - 'a';
    if (letter >= 0 && letter < std::ssize(key_of_letter))
        return key_of_letter[static_cast<size_t>(letter)];
    return is_dial_key(character) ? character : '1';
}

std::string without_trailing_space(std::string text) {
    text.erase(text.find_last_not_of(" \n") + 1);
    return text;
}

template <typename Texts>
std::string join(const Texts& texts, char separator) {
    std::string joined;
    for (const std::string& text : texts)
        joined += text + separator;
    return without_trailing_space(joined);
}

} // namespace

std::optional<char> key_code(std::string_view name) {
    if (name.size() == 1 && is_dial_key(name[0]))
        return name[0];
    for (const auto& [key_name, code] : function_keys) {
        if (name == key_name)
            return code;
    }
    const int number = name.starts_with('f') ? platform::to_int(name.substr(1)) : 0;
    if (number >= 1 && number <= programmable_keys)
        return static_cast<char>(number);
    return std::nullopt;
}

ui_server::ui_server(panel& out) : panel_(out), listener_(listen_at("/tmp/pomex.0", SOCK_STREAM)) {}

void ui_server::serve(wait_list& next) {
    serve_clients(listener_, layers_, next, [this](layer& client) {
        while (client.input.size() >= header_size) {
            const int length = platform::to_int(client.input.substr(1, header_size - 1));
            if (length < 0)
                return false;
            const size_t size = header_size + static_cast<size_t>(length);
            if (client.input.size() < size)
                break;
            handle_frame(client, client.input[0], client.input.substr(header_size, size - header_size));
            client.input.erase(0, size);
        }
        return true;
    });
    publish();
}

// A text without a prefix, which is what menu pages send, takes the whole LCD.
void ui_server::write_text(layer& client, std::string_view text) {
    if (client.field && client.field->is_password)
        client.number_line = "";
    client.field.reset();
    client.list.reset();

    const std::string lines = platform::replace_all(text, "\r", "");
    if (lines.starts_with(text_prefix)) {
        client.text_line = after(lines, ':');
    } else if (lines.starts_with(number_prefix)) {
        client.number_line = after(lines, ':');
    } else {
        client.text_line = before(lines, '\n');
        client.number_line = after(lines, '\n');
    }
}

void ui_server::open_input(layer& client, std::string_view prompt, bool is_password) {
    client.number_line = "";
    write_text(client, prompt);
    client.field = input_field{is_password};
}

void ui_server::open_menu(layer& client, std::string_view items, const char* style) {
    write_text(client, "");
    const auto lines = platform::split(items, '\n');
    client.list = menu{style, {lines.begin(), lines.end()}};
}

void ui_server::handle_frame(layer& client, char type, const std::string& payload) {
    switch (type) {
    case 'T': write_text(client, payload); break;
    case 'M': open_menu(client, payload, "plain"); break;
    case 'R': open_menu(client, payload, "record"); break;
    case 'B': open_menu(client, payload, "pbook"); break;
    case 'I': open_input(client, payload, false); break;
    case 'P': open_input(client, payload, true); break;
    case 'N': icons_.insert(payload); break;
    case 'F': icons_.erase(payload); break;
    case 'l': panel_.show("contrast", payload); break;
    case 'p':
        if (client.list)
            client.list->cursor =
                std::clamp<size_t>(platform::to_int(payload, 16), 1, client.list->items.size()) - 1;
        break;
    case 'S':
        if (client.field)
            client.field->charset = payload;
        break;
    case 'L':
        if (client.field) {
            const size_t size = client.number_line->size();
            client.field->start = size - std::min<size_t>(size, platform::to_int(payload));
        }
        break;
    default: break;
    }
    publish();
}

void ui_server::send_to_top(char type, std::string_view payload) {
    const std::string text = platform::cut(payload, max_payload_sent);
    if (!layers_.empty())
        layers_.back().send(platform::format("%c%04zu", type, text.size()) + text);
}

// This and the next give true when the key has been used up.
bool ui_server::press_in_menu(menu& list, char key) {
    const size_t count = list.items.size();
    if (key == up_key || key == down_key)
        list.cursor = (list.cursor + (key == up_key ? count - 1 : 1)) % count;
    if (key == enter_key)
        send_to_top('C', std::to_string(list.cursor + 1));
    return key == enter_key;
}

// Enter on an empty input stays a key, since a client ignores an empty payload.
bool ui_server::press_in_field(layer& client, char key) {
    std::string& line = *client.number_line;
    const std::string entered = line.substr(client.field->start);
    if (is_dial_key(key))
        line += key;
    if (key == cancel_key && !entered.empty())
        line.pop_back();
    if (key != enter_key || entered.empty())
        return false;
    send_to_top('I', entered);
    return true;
}

void ui_server::press(char key) {
    layer* client = highest_with(&layer::number_line);
    const bool used = client && ((client->list && press_in_menu(*client->list, key)) ||
                                 (client->field && press_in_field(*client, key)));
    if (!used)
        send_to_top('K', {&key, 1});
    publish();
}

void ui_server::type(char character) {
    layer* client = highest_with(&layer::number_line);
    if (!client || !client->field || (client->field->charset == "DTMF" && !is_dial_key(character)))
        return;
    *client->number_line += character;
    send_to_top('K', std::string(1, key_that_carries(character)));
    publish();
}

void ui_server::report_hook(bool lifted) { send_to_top('$', lifted ? "U" : "D"); }

ui_server::layer* ui_server::highest_with(std::optional<std::string> layer::*line) {
    const auto found = std::find_if(layers_.rbegin(), layers_.rend(),
                                    [line](const layer& client) { return (client.*line).has_value(); });
    return found == layers_.rend() ? nullptr : &*found;
}

std::string ui_server::screen() {
    const layer* upper = highest_with(&layer::text_line);
    const layer* lower = highest_with(&layer::number_line);
    if (lower && lower->list)
        return join(lower->list->items, '\n');

    std::string number = lower ? *lower->number_line : "";
    if (lower && lower->field && lower->field->is_password)
        std::ranges::fill(number, '*');
    return without_trailing_space((upper ? *upper->text_line : "") + '\n' + number);
}

void ui_server::publish() {
    const layer* lower = highest_with(&layer::number_line);
    const menu* list = lower && lower->list ? &*lower->list : nullptr;
    panel_.show("connections", std::to_string(layers_.size()));
    panel_.show("menu", list ? list->style : "");
    panel_.show("cursor", list ? std::to_string(list->cursor + 1) : "");
    panel_.show("input", lower && lower->field ? lower->field->charset : "");
    panel_.show("icons", join(icons_, ' '));
    panel_.show("screen", screen());
}

} // namespace phonesim
