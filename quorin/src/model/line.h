// A telephone line: its state machine, its calls, and its links to the user interface and the media gateway.
#pragma once

#include <sys/un.h>

#include <optional>

#include "core/state_machine.h"
#include "model/ct_session.h"
#include "model/line_states.h"

namespace quorin {

enum transfer_step {
    XFER_NONE = 0,
    XFER_CONSULTING = 1, // hanging up now transfers the held call
    XFER_CONFERENCE = 2, // mode 2: the server was asked for a conference
};

// Owned by its group.
struct line : obj_head {
    static constexpr const char* type = "line";
    using state_id = line_state;
    using event_id = line_event;
    explicit line(obj_head& owning_group);

    int line_id = 0; // from 1, in the order of the configuration
    line_state state;
    alias* account = nullptr; // of its latest call

    std::string ui_peer; // empty: the console is the user interface
    std::string ui_path;
    int ui_fd = -1;
    bool ui_connected = false;             // to an IPv4 peer
    std::optional<sockaddr_un> ui_address; // a Unix peer's, made when the link opens; none if too long
    milliseconds ui_pause{0};              // the latest wait for a busy user interface; 0 while it keeps up
    std::string console_typed;             // what has come from the console and is no whole command yet
    std::string msg_buf;                   // the body of the next "STATE" message of --newui

    std::string mg_addr;
    int mg_fd = -1;                   // of the connection that watches the gateway
    std::unique_ptr<mgcli> mg_client; // null while the gateway is away
    media_gateway_info mg_info;
    codec_context codec_ctx;
    bool t38_enabled = false;

    std::string input;     // the last free text from the user
    std::string dialled;   // the number being called, or the target of a transfer
    std::string rpid_name; // for the Remote-Party-ID of the next call
    int selector = 0;      // which account or binding a flash or a retrieve means; 0 for any
    int ring_type = 0;
    int last_final_status = 0; // of the last refusal of its INVITE
    bool flash_flag = false;   // a flash put a call on hold
    transfer_step xfer_flag = XFER_NONE;
    obj_ref<call> xfer_party;   // the held call that is to be transferred
    obj_ref<call> consultation; // the call to the target of that transfer
    obj_ref<call> event_call;   // while an event is posted: the pending call that it is about, if any
    int (*state_timer)(line&) = nullptr; // the one timer that was armed for the present state

    // Last, because a call that dies still uses the members above.
    std::unique_ptr<call> current_call;
    klist<call> calls; // waiting, held or in conference
    klist<ct_session> ct_sessions;
};

inline line& line_of(obj_head& record) { return obj_parent<line>(record); }

// Mode 2 with --newui has states of its own for the time before a registration and after a failed one.
inline bool shows_registry_states() { return gi_old_ui == ui_dialect::new_ui && gi_omode == 2; }

// The table in force. Start-up points it at that of --mode; through it the SIP handlers reach the line's
// handlers without knowing them.
inline const state_handle<line>* line_state_handle = nullptr;

// Posts an event. False when the line has no row for it or the handler refuses. A line's own handlers never
// post to it: they arm a timer of 0 ms, which runs once their next state is stored.
bool line_change_state(line& ln, line_event event);

// The same for an event that is about one of the line's pending calls.
bool line_change_state(call& about, line_event event);

// Whether the line has a row for the event in its present state.
bool line_takes(const line& ln, line_event event);

bool line_is_in(const line& ln, std::initializer_list<line_state> states);

} // namespace quorin
