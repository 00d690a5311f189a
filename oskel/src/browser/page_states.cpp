#include "browser/page_states.h"

#include <algorithm>
#include <cstdio>

#include "browser/navigation.h"
#include "browser/page_events.h"
#include "browser/pages.h"
#include "runtime/events.h"
#include "runtime/log.h"

namespace oskel {
namespace {

using text = std::string_view;

// The speaker key is the phone's.
int speaker_key_press(browser&, text, text) { return handled; }

int menu_hookflash(browser& b, text event, text) { return follow_event(b, event); }
int menu_scroll(browser& b, text, text key) { return scroll(b, key, menu_state); }
int menu_choice(browser& b, text, text number) { return choose_item(b, number); }
int menu_return(browser& b, text, text) { return escape_page(b); }
int menu_timeout(browser& b, text, text) { return time_out_page(b); }
int menu_menu(browser& b, text event, text) { return follow_event_or_stay(b, event, menu_state); }

int display_hookflash(browser& b, text event, text) { return follow_event(b, event); }
int display_scroll(browser& b, text, text key) { return scroll(b, key, display_state); }
int display_keyPress(browser& b, text, text key) { return press_display_key(b, key); }
int display_return(browser& b, text, text) { return escape_page(b); }
int display_menu(browser& b, text event, text) { return follow_event_or_stay(b, event, display_state); }
int display_enter_key(browser& b, text event, text) { return follow_event_or_stay(b, event, display_state); }

int display_timeout(browser& b, text, text) {
    checkpoint(0);
    return time_out_page(b);
}

int edit_hookflash(browser& b, text event, text) { return follow_event(b, event); }
int edit_inputing(browser& b, text event, text) { return note_typing(b, event); }
int edit_pound_key(browser& b, text event, text) { return note_typing(b, event); }
int edit_back_space_key(browser& b, text event, text) { return note_typing(b, event); }
int edit_enter(browser& b, text, text) { return accept_empty_input(b); }
int edit_inputed(browser& b, text, text input) { return accept_input(b, input); }
int edit_return(browser& b, text, text) { return escape_field(b); }
int edit_timeout(browser& b, text, text) { return time_out_page(b); }
int edit_menu(browser& b, text event, text) { return follow_event_or_stay(b, event, edit_state); }

int error_return(browser& b, text, text) { return browser_default_page(b) ? handled : handler_failed; }

int error_exit(browser& b, text, text) {
    if (b.history.count == 0)
        browser_exit(b);
    return handled;
}

int close_return(browser& b, text, text) {
    browser_close(b);
    return handled;
}

// The farewell is over in any case: unless the action brings another screen or closes, the browser exits.
int exit_exit(browser& b, text event, text) {
    b.screen = browser_screen::none;
    const shared_node farewell = b.current;
    if (const auto action = attribute(*farewell, "action")) {
        if (event == default_timeout_event)
            on_behalf_of(b, *farewell, [&] { return browser_get_page(b, action); });
        else
            browser_get_page(b, action);
    }
    if (b.connection_open && b.screen == browser_screen::none)
        browser_exit(b);
    return handled;
}

event_entry<browser> menu_rows[] = {
    {"OnHookFlashUp", menu_hookflash},  {"OnHookFlashDown", menu_hookflash},
    {"OnSKeyPress", speaker_key_press}, {"OnLRKeyPress", menu_scroll},
    {"OnUpDownKeyPress", menu_scroll},  {"OnMenuChoice", menu_choice},
    {"OnKeyPress", menu_choice},        {"OnESCKeyPress", menu_return},
    {"OnTimedOut", menu_timeout},       {"OnMenuKeyPress", menu_menu},
};

event_entry<browser> display_rows[] = {
    {"OnHookFlashUp", display_hookflash}, {"OnHookFlashDown", display_hookflash},
    {"OnSKeyPress", speaker_key_press},   {"OnLRKeyPress", display_scroll},
    {"OnUpDownKeyPress", display_scroll}, {"OnKeyPress", display_keyPress},
    {"OnESCKeyPress", display_return},    {"OnTimedOut", display_timeout},
    {"OnMenuKeyPress", display_menu},     {"OnEnterKeyPress", display_enter_key},
};

event_entry<browser> edit_rows[] = {
    {"OnHookFlashUp", edit_hookflash},   {"OnHookFlashDown", edit_hookflash},
    {"OnSKeyPress", speaker_key_press},  {"OnKeyPress", edit_inputing},
    {"OnPoundKeyPress", edit_pound_key}, {"OnCancelKeyPress", edit_back_space_key},
    {"OnEnterKeyPress", edit_enter},     {"OnInput", edit_inputed},
    {"OnESCKeyPress", edit_return},      {"OnTimedOut", edit_timeout},
    {"OnMenuKeyPress", edit_menu},
};

constexpr event_entry<browser> error_rows[] = {
    {"OnKeyPress", error_return},
    {"OnESCKeyPress", error_exit},
    {"OnTimedOut", error_return},
    {"OnMenuKeyPress", error_return},
};

constexpr event_entry<browser> close_rows[] = {
    {"OnESCKeyPress", close_return},
    {"OnTimedOut", close_return},
};

constexpr event_entry<browser> exit_rows[] = {
    {"OnInput", exit_exit},
    {"OnESCKeyPress", exit_exit},
    {"OnTimedOut", exit_exit},
};

bool replace_handler(std::span<event_entry<browser>> rows, const char* state, text event,
                     browser_handler handler) {
    const auto row = std::ranges::find(rows, event, &event_entry<browser>::name);
    if (row == rows.end()) {
        fprintf(stderr, "No Event: %s in %s State\n", std::string(event).c_str(), state);
        return false;
    }
    row->handler = handler;
    return true;
}

} // namespace

const event_table<browser> menu_state = menu_rows;
const event_table<browser> display_state = display_rows;
const event_table<browser> edit_state = edit_rows;
const event_table<browser> error_state = error_rows;
const event_table<browser> close_state = close_rows;
const event_table<browser> exit_state = exit_rows;

bool browser_register_event_callback(text event, browser_handler handler) {
    const bool in_menu = replace_handler(menu_rows, "Menu", event, handler);
    const bool in_display = replace_handler(display_rows, "Display", event, handler);
    const bool in_edit = replace_handler(edit_rows, "Edit", event, handler);
    return in_menu && in_display && in_edit;
}

int error_menu(browser& b, text, text) {
    return b.shown.element ? follow_event_or_stay(b, "OnMenuKeyPress", display_state) : handler_failed;
}

int close_exit(browser& b, text, text) {
    browser_exit(b);
    return handled;
}

int exit_return(browser&, text, text) { return handled; }

} // namespace oskel
