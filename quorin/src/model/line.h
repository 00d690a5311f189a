// A telephone line: its state machine, its calls, and its links to the user interface and the media gateway.
#pragma once

#include "core/state_machine.h"
#include "model/call.h"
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
    milliseconds ui_pause{0}; // the latest wait for a busy user interface; 0 while it keeps up
    std::string msg_buf;      // the body of the next "STATE" message of --newui

    std::string mg_addr;
    int mg_fd = -1;                   // of the connection that watches the gateway
    std::unique_ptr<mgcli> mg_client; // null while the gateway is away
    media_gateway_info mg_info;
    codec_context codec_ctx;
    bool t38_enabled = false;

    std::string input;        // the last free text from the user
    std::string dialled;      // the number being called, or the target of a transfer
    std::string refer_target; // that target as it was typed
    std::string rpid_name;    // for the Remote-Party-ID of the next call
    int selector = 0;         // which account or binding a flash or a retrieve means; 0 for any
    int ring_type = 0;
    int last_final_status = 0; // of the last 4xx to its INVITE
    bool flash_flag = false;   // a flash put a call on hold
    transfer_step xfer_flag = XFER_NONE;

    // Last, because a call that dies still uses the members above.
    std::unique_ptr<call> current_call;
    klist<call> calls; // waiting, held or in conference
};

inline line& line_of(obj_head& record) { return obj_parent<line>(record); }

// The table in force. Start-up points it at that of --mode; through it the SIP handlers reach the line's
// handlers without knowing them.
inline const state_handle<line>* line_state_handle = nullptr;

// Posts an event. False when the line has no row for it or the handler refuses. A line's own handlers never
// post to it: they arm a timer of 0 ms, which runs once their next state is stored.
bool line_change_state(line& ln, line_event event);

} // namespace quorin
