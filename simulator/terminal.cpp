/*
 * Draws the panel as text with curses and turns typed keys into key presses, hook changes or text.
 * In a turn read_input() only collects keys; serve() later hands them to the telephone and redraws
 * if a key came or the panel changed. The drawing functions keep no state: they read the panel and
 * pass the next free row along. Curses itself is global, set up by the constructor and ended by
 * the destructor.
 */
#include "simulator/terminal.h"

#include <clocale>

#include "platform/text.h"

#define NCURSES_NOMACROS
#include <curses.h>

namespace phonesim {
namespace {

constexpr int lcd_rows = 4;
constexpr int widest = 36; // columns
constexpr int escape = 27;
// Arrow keys also begin with an escape byte, so curses waits this long before it takes one for the
// Esc key.
constexpr int escape_delay_ms = 10;
constexpr int hook_key = ' ';
constexpr int quit_key = 'q';
constexpr int programmable_keys = 10;

struct binding {
    int typed;
    const char* key;
};

// Enter and Backspace are listed twice because terminals differ in the code they send for them.
constexpr binding bindings[] = {
    {'\n', "enter"},      {KEY_ENTER, "enter"}, {KEY_BACKSPACE, "cancel"}, {'\x7f', "cancel"},
    {escape, "esc"},      {KEY_UP, "up"},       {KEY_DOWN, "down"},        {KEY_LEFT, "left"},
    {KEY_RIGHT, "right"}, {'m', "menu"},        {'s', "speaker"},          {'e', "headset"},
    {'x', "mute"},        {'h', "hold"},        {'t', "transfer"},         {'c', "conf"},
    {'f', "flash"},       {'r', "redial"},      {'p', "phonebook"},        {'v', "message"},
};

// In this order they fill the ten rows that a third of an 80x24 terminal has left.
constexpr std::string_view legend[] = {
    "Space handset",
    "q quit",
    "0-9 * dial",
    "# call now",
    "s speaker",
    "e headset",
    "h hold",
    "t transfer",
    "c conf",
    "f flash",
    "x mute",
    "m menu",
    "r redial",
    "p phonebook",
    "v voice mail",
    "F1-F10 lines",
    "Up/Down/Enter call lists",
    "Left/Right volume",
    "Esc back",
    "Backspace delete",
};

std::string key_name(int typed) {
    for (const binding& row : bindings) {
        if (row.typed == typed)
            return row.key;
    }
    // KEY_F(n) is KEY_F0 + n, so the difference is the number of the key.
    if (typed >= KEY_F(1) && typed <= KEY_F(programmable_keys))
        return "f" + std::to_string(typed - KEY_F0);
    // Below KEY_MIN the code is the character itself, so '5' is named "5". Other curses codes,
    // such as a resize, get an empty name.
    return typed < KEY_MIN ? std::string{static_cast<char>(typed)} : "";
}

void handle_key(telephone& phone, int typed, bool is_typing) {
    // Comes first so that a space is text while typing and does not move the handset. Enter,
    // Backspace and the arrows fall through to the key names.
    if (is_typing && typed >= ' ' && typed <= '~')
        phone.lcd.type(static_cast<char>(typed));
    else if (typed == hook_key)
        phone.set_hook(phone.front.value("hook") != "up");
    else if (const auto key = key_code(key_name(typed)))
        phone.lcd.press(*key);
}

int width() { return std::min(COLS, widest); }

void put(int row, int column, const std::string& text, attr_t style = A_NORMAL) {
    attrset(static_cast<int>(style));
    // The limit must not become negative, since curses takes -1 to mean the whole string.
    mvaddnstr(row, column, text.c_str(), std::max(COLS - column, 0));
    attrset(A_NORMAL);
}

// Of a menu, the numbered items that fit, down to the cursor at least.
std::vector<std::string> visible_rows(panel& front) {
    const auto lines = platform::split(front.value("screen"), '\n');
    const int cursor = platform::to_int(front.value("cursor"));
    std::vector<std::string> rows;
    // The cursor counts from 1, and 0 means no menu. Cursor 6 starts at index 2 and so shows items
    // 3 to 6; up to 4 the list starts at its top.
    for (int index = std::max(cursor - lcd_rows, 0); index < std::ssize(lines); ++index) {
        const std::string mark = platform::format("%c%d ", index + 1 == cursor ? '>' : ' ', index + 1);
        rows.push_back((cursor > 0 ? mark : "") + std::string(lines[index]));
    }
    if (!front.value("input").empty()) {
        // With a single line on the screen, the input mark goes on an empty second row instead of
        // behind the first.
        rows.resize(std::max<size_t>(rows.size(), 2));
        rows.back() += '_';
    }
    // Pads or cuts to the height of the LCD, so that what is drawn below never moves.
    rows.resize(lcd_rows);
    return rows;
}

std::string icon_names(std::string_view icons) {
    std::string names;
    for (const auto icon : platform::split(icons, ' '))
        names += icon == "6" ? " message " : icon == "8" ? " headset " : "";
    return names;
}

// Each of these gives the row after its last.
int draw_lcd(int row, panel& front) {
    const int right = width() - 1;
    const auto draw_edge = [right](int at, chtype left_corner, chtype right_corner) {
        mvaddch(at, 0, left_corner);
        mvhline(at, 1, ACS_HLINE, right - 1);
        mvaddch(at, right, right_corner);
    };
    draw_edge(row, ACS_ULCORNER, ACS_URCORNER);
    // Written after the edge, so the names lie over its line.
    put(row++, 2, icon_names(front.value("icons")));
    for (const std::string& text : visible_rows(front)) {
        mvaddch(row, 0, ACS_VLINE);
        // Text fills columns 2 to right - 1, which is right - 2 columns, and leaves the border
        // whole.
        put(row, 2, platform::cut(text, right - 2), A_BOLD);
        mvaddch(row++, right, ACS_VLINE);
    }
    draw_edge(row, ACS_LLCORNER, ACS_LRCORNER);
    return row + 1;
}

int draw_leds(int row, panel& front) {
    constexpr std::pair<const char*, std::string_view> leds[] = {
        {"led.hold", "hold"}, {"led.message", "msg"}, {"led.speaker", "speaker"}, {"led.mute", "mute"}};
    int column = 0;
    for (const auto& [name, label] : leds) {
        const bool is_on = !front.value(name).empty();
        put(row, column, (is_on ? '*' : '.') + std::string(label), is_on ? A_REVERSE : A_DIM);
        column += static_cast<int>(label.size()) + 2;
    }
    return row + 1;
}

int draw_sound(int row, panel& front) {
    const std::string& tone = front.value("tone");
    const std::string& melody = front.value("melody");
    // A tone hides the melody. Without a slash rfind gives npos, and npos + 1 is 0, so the whole
    // name is shown.
    const std::string playing = tone.empty() ? melody.substr(melody.rfind('/') + 1) : tone + " tone";
    // Level 3 becomes "###.....".
    std::string level(static_cast<size_t>(platform::to_int(front.value("level"))), '#');
    level.resize(loudest_level, '.');

    put(row++, 0, "Handset  " + front.value("hook"));
    put(row++, 0, "Audio    " + front.value("path") + (front.value("mute").empty() ? "" : ", muted"));
    put(row++, 0, "Playing  " + (playing.empty() ? "-" : playing));
    put(row++, 0, "Voice    " + level);
    return row;
}

void draw_legend(int row) {
    int column = 0;
    for (const std::string_view entry : legend) {
        // The gap of two columns after an entry is not counted, so an entry may end exactly at the
        // edge.
        if (column + std::ssize(entry) > width()) {
            column = 0;
            ++row;
        }
        put(row, column, std::string(entry), A_DIM);
        column += static_cast<int>(entry.size()) + 2;
    }
}

void draw(const std::string& title, panel& front) {
    // Redrawing everything is cheap, as refresh() sends only what differs from the terminal's
    // present contents.
    erase();
    put(0, 0, title, A_BOLD);
    int row = draw_lcd(1, front);
    row = draw_leds(row, front);
    row = draw_sound(row, front);
    draw_legend(row + 1);
    refresh();
}

} // namespace

terminal_console::terminal_console(std::string title) : title_(std::move(title)) {
    // Must come before initscr(), which relies on the locale to know the terminal's character
    // encoding.
    setlocale(LC_CTYPE, "");
    initscr();
    cbreak();
    noecho();
    curs_set(0);
    keypad(stdscr, true);
    // Makes getch() return ERR when no key waits; read_input() needs that to end its loop.
    nodelay(stdscr, true);
    set_escdelay(escape_delay_ms);
}

terminal_console::~terminal_console() { endwin(); }

bool terminal_console::read_input() {
    for (int typed = 0; (typed = getch()) != ERR;) {
        // Uses the mode found by the last serve(): while text is typed, q is a letter.
        if (typed == quit_key && !is_typing_)
            return false;
        keys_.push_back(typed);
    }
    // getch() gives ERR both for no key and for a lost terminal, so the hangup is asked for
    // separately.
    return !is_ready(STDIN_FILENO, POLLHUP);
}

void terminal_console::serve(telephone& phone, wait_list& next) {
    is_typing_ = phone.front.value("input") == "ALPHABET";
    const std::vector<int> keys = std::exchange(keys_, {});
    for (const int typed : keys)
        handle_key(phone, typed, is_typing_);
    // take_changes() stands first so that it runs even when there are keys; otherwise the changes
    // would stay and cause a second drawing.
    if (!phone.front.take_changes().empty() || !keys.empty()) // a resize comes as a key
        draw(title_, phone.front);
    next.watch(STDIN_FILENO);
}

} // namespace phonesim
