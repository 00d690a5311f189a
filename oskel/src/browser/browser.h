// The menu browser: it turns XML pages from a web server into screens. Once shown, it drives the display from
// a UI connection of its own until a page closes it. Every page load blocks the program.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/bstack.h"
#include "browser/mxmltree.h"
#include "net/httpc.h"
#include "ui/ui_client.h"

namespace oskel {

// How far pages may forward to pages, and "exec" may nest.
constexpr int max_chain_steps = 8;

struct edit_field {
    mxml_node_t* element = nullptr; // none for the one field of a plain "edit"
    std::string label;
    std::string value;
};

// A "menu", "display" or "edit". It is put together aside and replaces the browser's page only when it is
// shown.
struct page {
    shared_node element;
    std::string action;
    std::string id;
    std::string title;
    int timeout = no_timeout;
    std::vector<std::string> items; // of a menu; the lines of a display
    std::vector<edit_field> fields;
    size_t field_index = 0; // the one being entered
};

// A fragment that runs when the event comes.
struct exec_node {
    std::string event;
    shared_node fragment;
};

enum class browser_screen { none, page, error, farewell };

struct browser : ui_client {
    bool exit_filter = false; // "exit" closes the browser instead of ending the program
    bool visible = false;
    bool connection_open = false;
    int exit_code = 0;

    httpc http;
    bstack history;
    std::string default_page;
    std::string base_directory;
    std::string action; // where gets, posts and "back" go when nothing else is named
    text_parameters parameters;
    std::string error_text;

    browser_screen screen = browser_screen::none;
    page shown;
    shared_node current; // the top-level element being walked; afterwards the one on the screen
    std::vector<exec_node> exec_nodes;

    // Counts the times that the browser has left a page: to load another, to close, or for an error or
    // farewell screen. An action may do any of these, so whoever runs one looks here before going on.
    unsigned departures = 0;
    bool on_users_key = false;    // while the fragment of a key that the user pressed runs
    bool led_by_stranger = false; // while a page from elsewhere has a document loaded on its own
    int walk_depth = 0;
    int exec_depth = 0;
};

// Without a host the page server is 127.0.0.1, and port 0 means 6900.
std::unique_ptr<browser> browser_create(std::string_view host, uint16_t port,
                                        std::string_view default_page = {});

void browser_filter_exit(browser& b);

// Starts afresh with that page, or with the default page when the URL is empty. A page that cannot be loaded
// shows an error screen and is no failure.
bool browser_show(browser& b, std::string_view url);

// Loads the page and runs its actions without showing anything.
bool browser_hide(browser& b, std::string_view url);

// Completes the URL with the default page's directory and ".xml", and keeps its query as the page parameters.
// A failure closes the browser.
bool browser_open(browser& b, std::string_view url);

// Gives the screen back. The browser can be shown again, and keeps its variables.
void browser_close(browser& b);
void browser_close_if_it_opened(browser& b);

// Ends the program with the exit code, unless the exit filter is set.
void browser_exit(browser& b);

// Appends a page parameter, when it fits.
bool browser_add_param(browser& b, std::string_view name, std::string_view value);

} // namespace oskel
