// The UI server at /tmp/pomex.0: the LCD and the keypad.
//
// Its connections are stacked, the newest on top. Keys go to the top one, and each of the LCD's two lines
// comes from the highest connection that has written it. The server moves a menu's cursor and edits an input
// itself.
#pragma once

#include <optional>
#include <set>

#include "simulator/loop.h"
#include "simulator/panel.h"

namespace phonesim {

// The code of a key by its name: "0" to "9", "*", "#", "f1" to "f10", "enter", "menu", "hold" and so on.
std::optional<char> key_code(std::string_view name);

class ui_server {
public:
    explicit ui_server(panel& out);

    void serve(wait_list& next);

    void press(char key);

    // Puts a character into the open input, as if by tapping the digit key that carries it.
    void type(char character);

    void report_hook(bool lifted);

private:
    struct menu {
        const char* style;
        std::vector<std::string> items;
        size_t cursor = 0;
    };

    struct input_field {
        bool is_password;
        std::string charset = "ALPHABET";
        size_t start = 0; // of the editable text in the number line
    };

    struct layer : connection {
        std::optional<std::string> text_line;
        std::optional<std::string> number_line; // with line ends, when a page has more than two lines
        std::optional<menu> list;
        std::optional<input_field> field;
    };

    static void write_text(layer& client, std::string_view text);
    static void open_input(layer& client, std::string_view prompt, bool is_password);
    static void open_menu(layer& client, std::string_view items, const char* style);

    void handle_frame(layer& client, char type, const std::string& payload);
    void send_to_top(char type, std::string_view payload);
    bool press_in_menu(menu& list, char key);
    bool press_in_field(layer& client, char key);
    layer* highest_with(std::optional<std::string> layer::*line);
    std::string screen();
    void publish();

    panel& panel_;
    unique_fd listener_;
    std::list<layer> layers_;
    std::set<std::string> icons_;
};

} // namespace phonesim
