// The states of a line and the events that move it. Both sets of numbers are fixed.
#pragma once

namespace quorin {

enum line_state {
    LS_IDLE = 0,                    // on hook and registered
    LS_IDLE_IN_HELD = 1,            // mode 4: on hook again after the peer resumed a held call
    LS_IDLE_ERROR = 2,              // on hook, not registered
    LS_DIAL = 3,                    // off hook, collecting a number
    LS_DIAL_ERROR = 4,              // off hook, not registered
    LS_DIALING = 5,                 // INVITE sent, no provisional answer yet
    LS_REMOTE_BUSY = 6,             // the outgoing call was refused
    LS_REMOTE_RINGING = 7,          // the callee rings
    LS_REMOTE_IN_PROG = 8,          // early media
    LS_CONNECTED = 9,               // a call is established
    LS_CALL_END = 10,               // the call is over; waiting for the hang-up
    LS_RINGING = 11,                // an incoming call rings
    LS_HOLDING = 12,                // this side holds the call
    LS_HELD = 13,                   // the peer holds this side
    LS_CT_DIAL = 14,                // collecting the target of a transfer
    LS_CT_WAITING = 15,             // a hang-up now transfers blindly; otherwise the target is called
    LS_CONF_WAITING = 16,           // mode 2: waiting for the answer to a conference REFER
    LS_LOCAL_RINGING = 17,          // a transfer failed and its call rings back
    LS_LOCAL_CONF = 18,             // conference of the line's two calls
    LS_LOGOUT = 19,                 // the user logged the accounts out
    LS_REFER = 20,                  // mode 4: REFER sent to a typed target
    LS_RETRIEVING = 21,             // on hook, and the peer resumed a held call
    LS_START_IN_PROGRESS = 22,      // mode 2 with --newui: the first state
    LS_REGISTRY_FAILED = 23,        // mode 2: registration failed
    LS_HELD_ON_DIALING = 24,        // the callee answered with an SDP that holds this side
    LS_HELD_ON_REMOTE_RINGING = 25, // the same, after ringing
    LS_HW_FAIL = 26,                // the user interface reported a hardware failure
};

// LUE_ events come from the user, LNE_ events from the network and the timers.
enum line_event {
    LUE_HOOK_ON = 0,  // the user takes the line: the handset is lifted
    LUE_HOOK_OFF = 1, // the user hangs up
    LUE_HOOK_FLASH = 2,
    LUE_HOLD = 3,
    LUE_TRANSFER = 4,
    LUE_TRANSFER_EX = 5,
    LUE_BLIND_TRANSFER = 6,
    LUE_INPUT = 7,
    LUE_CONF = 8,
    LUE_LOGIN = 10,
    LUE_LOGOUT = 11,
    LUE_T38 = 12,
    LUE_DISPATCH_KEEP_HOLD = 13,
    LUE_DISPATCH_KEEP_REJECT = 14,
    LUE_DISPATCH_KEEP_WAIT = 15,
    LUE_DISPATCH_DROP_ANSWER = 16,
    LUE_DISPATCH_HOLD_ANSWER = 17,
    LUE_RETRIEVE = 18,
    LUE_DND = 19,
    LUE_HW_FAIL = 20,
    LUE_HW_OK = 21,

    LNE_TIMEOUT = 22,    // our INVITE ended without an answer
    LNE_REFRESH = 23,    // the line's calls changed
    LNE_CONNECT = 24,    // an account of the group registered
    LNE_DISCONNECT = 25, // registration failed or was lost
    LNE_CALL_IN = 26,
    LNE_CALL_END = 27, // BYE or CANCEL of the current call
    LNE_REMOTE_BUSY = 28,
    LNE_REMOTE_RINGING = 31,
    LNE_REMOTE_IN_PROG = 32,
    LNE_REMOTE_ANSWER = 33,
    LNE_HELD = 36,
    LNE_HELD_TIMEOUT = 37,
    LNE_RETRIEVE = 38,      // the peer resumes
    LNE_RETRIEVE_FAIL = 39, // we refused the peer's re-INVITE
    LNE_REINVITE_FAIL = 40, // the peer refused ours
    LNE_CT_WT_TIMEOUT = 41,
    LNE_LOCAL_RING = 42, // a transfer failed
    LNE_LOCAL_TIMEOUT = 43,
    LNE_SUCCESS = 44, // of a REFER outside a transfer
    LNE_FAIL = 45,
    LNE_AUTH = 46,        // a REGISTER was challenged and there is no login
    LNE_REAUTH = 47,      // refused three times after credentials
    LNE_ERRID = 48,       // refused three times without
    LNE_INVITE_FAIL = 49, // 488 to our re-INVITE
    LNE_CALLER_DROP = 50,
    LNE_REGISTRY_FAIL = 51, // LNE_DISCONNECT, in mode 2 with --newui
    LNE_NOANSWER_FORWARD = 52,
};

} // namespace quorin
