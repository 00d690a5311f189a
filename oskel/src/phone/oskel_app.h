// The phone object: what the telephone knows about itself, and the client whose states are its screens.
#pragma once

#include <sys/un.h>

#include <array>
#include <cstdint>
#include <memory>

#include "browser/browser.h"
#include "devices/icon.h"
#include "phone/line_splitter.h"
#include "phone/lines.h"
#include "ui/ui_client.h"

namespace oskel {

struct agent_input {
    platform::unique_fd fd;
    sock_watch watch;
};

struct agent_link {
    std::array<agent_input, 2> sockets;
    agent_input fifo;
    platform::unique_fd fifo_writer; // never used: while it is open the reader sees no end of file
    line_splitter fifo_lines;

    // Commands go to the sender of the last datagram, through the socket on which that arrived.
    sockaddr_un peer{};
    socklen_t peer_length = 0;
    int socket = -1;
};

// The state data of its client is the dial buffer.
struct oskel_app : ui_client {
    std::optional<saved_ui_client> idle_channel; // while the call channel lies over it
    std::unique_ptr<browser> menu_browser;
    agent_link agent;

    std::string title;
    std::string status_text; // takes the place of the idle text and of the call's time
    std::string call_info;
    std::string redial_number;
    uint32_t call_seconds = 0;
    bool holding = false;
    bool out_of_band_dtmf = false;
    bool do_not_disturb = false;
    bool message_waiting = false;

    uint32_t login_bits = 0;   // see line_bit; in single-server mode, 1 when logged in
    uint32_t pending_bits = 0; // the lines that have a call pending
    int chosen_line = 0;       // the line that numbers are dialled on; 0 for none
    int incoming_line = 0;     // has a waiting call, which the next lift of the handset takes; 0 for none
    bool waiting_call_shown = false; // the call screen is that call's

    int missed_calls = 0;
    std::array<int, 2> missed_calls_of_line{};

    phone_icons icons{*this};
    size_t idle_text_index = 0; // of the texts that the idle screen shows in turn
    std::string dial_title;     // stays as it was while no line is logged in
};

extern std::unique_ptr<oskel_app> oskel;

// Whether the keypad has a headset key.
extern bool headset_key;

// False when there is no title to show, or the setting is absent and the old title stays.
bool set_title(oskel_app& phone);

void set_status_text(oskel_app& phone, std::string_view text);

inline bool is_logged_in(const oskel_app& phone, int line) { return phone.login_bits & line_bit(line); }

// Makes it the line of the current call, and of the numbers dialled during that.
inline void choose_line(oskel_app& phone, int line) { inuse_line = phone.chosen_line = line; }

// Has the current screen drawn again.
void refresh_screen(oskel_app& phone);

// Each channel is a connection to the UI server, shown above the one before it.
enum class ui_channel { idle = 1, call, overlay };

ui_channel current_channel(const oskel_app& phone);

// False when the phone is on that channel already, or its connection cannot be opened. Returning to the idle
// channel also returns to the state in which it was left.
bool change_channel(oskel_app& phone, ui_channel channel);

// Goes back to the channel below it. Nothing happens unless it is open.
void close_channel(oskel_app& phone, ui_channel channel);

} // namespace oskel
