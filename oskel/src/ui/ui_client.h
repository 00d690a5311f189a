// The client of the UI server, which owns the LCD and the keypad: its connections and its screen state.
//
// The owner of a screen begins with a client (`struct browser : ui_client`), and the handlers of its tables
// receive the owner. A handler may load another state, close any connection or destroy the owner.
#pragma once

#include <concepts>
#include <memory>
#include <optional>

#include "platform/owners.h"
#include "runtime/events.h"
#include "runtime/registry.h"

namespace oskel {

struct ui_client;

struct ui_connection {
    ui_client& client; // gets the events
    platform::unique_fd fd;
    sock_watch watch;
    std::string frame; // as much of the next message as has arrived
};

struct ui_client : named_state {
    ui_client() = default;
    ui_client(const ui_client&) = delete;
    ~ui_client();

    std::unique_ptr<ui_connection> connection;
    std::unique_ptr<ui_connection> overlay;
    std::optional<timer> state_timer; // a closed client has none, so its states do not time out
};

// The first client that is opened gets the speaker key, whichever connection reports it.
bool ui_client_open(ui_client& client);

// Gives the client its state timer, but no connection.
void ui_client_open_have_no_pomex(ui_client& client);

// Leaves the state and closes the connection, but not the overlay.
void ui_client_close(ui_client& client);

// Also asks the phone for its main menu.
void ui_client_close_show_mainmenu(ui_client& client);

// What lies under a second connection. Keys that arrive on it still reach the client.
struct saved_ui_client {
    std::unique_ptr<ui_connection> connection;
    named_state state;
};

// Puts a second connection in the place of the first. On failure the client stays as it was.
std::optional<saved_ui_client> ui_client_open2(ui_client& client);

// Closes the second connection and returns to the first, in the state of that time. The state timer is not
// touched.
void ui_client_close2(ui_client& client, saved_ui_client saved);

// The overlay connection.
bool ui_client_open3(ui_client& client);
void ui_client_close3(ui_client& client);

// Enters a state. After `timeout` (see no_timeout; 0 is the next run of the timers) it gets `timeout_event`.
template <std::derived_from<ui_client> Owner>
void _ui_client_load_state( // NOLINT(bugprone-reserved-identifier)
    Owner& client, std::string_view name, std::type_identity_t<event_table<Owner>> table, int timeout,
    std::string_view timeout_event, state_data_use data) {
    enter_state(client, name, {client, table}, timeout_event, data);
    if (client.state_timer)
        restart_state_timer(*client.state_timer, timeout);
}

// The same with "OnTimedOut" and empty state data.
template <std::derived_from<ui_client> Owner>
void ui_client_load_state(Owner& client, std::string_view name,
                          std::type_identity_t<event_table<Owner>> table, int timeout) {
    _ui_client_load_state(client, name, table, timeout, default_timeout_event, state_data_use::clear);
}

// The same with a time-out in milliseconds, keeping the time-out event and the state data.
template <std::derived_from<ui_client> Owner>
void ui_client_Loadstate(Owner& client, std::string_view name, std::type_identity_t<event_table<Owner>> table,
                         int timeout) {
    _ui_client_load_state(client, name, table, timeout_ms(timeout), client.timeout_event,
                          state_data_use::keep);
}

// The handler's result, or -1 when the state has no row of exactly that name.
int ui_client_emit_event(ui_client& client, std::string_view event, std::string_view argument = {});

} // namespace oskel
