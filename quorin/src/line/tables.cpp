/*
 * Builds one state table for each mode at compile time and selects one by its number. A row ties
 * an event to a handler and to the state that follows when the handler gives 0. A table may list
 * the same state several times: the mode's own rows come first, then rows shared with other modes
 * or states, then the default ones, and an earlier row hides a later one for the same event. Each
 * table is paired with the same on_change, which tidies up after a change of state.
 */
#include "line/tables.h"

#include <array>

#include "line/default_table.h"
#include "line/modes.h"

namespace quorin {
namespace {

// The first row for an event counts. So a mode lists only its differences, and the default table follows
// them.
template <size_t Size>
constexpr auto over_default(const state_entry<line> (&differences)[Size]) {
    // The size is the sum of both lists. Mode 2 has eight entries, which take places 0 to 7, and
    // copy_n returns the position of place 8, where the default entries begin.
    std::array<state_entry<line>, Size + std::size(default_line_state_entry)> entries{};
    const auto rest = std::copy_n(differences, Size, entries.begin());
    std::copy(std::begin(default_line_state_entry), std::end(default_line_state_entry), rest);
    return entries;
}

// A row without a handler. Found ahead of the default row for the same event, it keeps that row
// from being used; merely leaving the event out of a mode's list would let the default row apply.
constexpr state_op<line> without(line_event event) { return {event, nullptr, {}}; }

// clang-format off

// What a connected line lacks in modes 2 to 5.
constexpr state_op<line> plain_connected_state_op_array[] = {
    without(LNE_RETRIEVE_FAIL),
    without(LNE_REINVITE_FAIL),
    without(LUE_T38),
    without(LUE_DISPATCH_KEEP_HOLD),
    without(LUE_DISPATCH_KEEP_REJECT),
    without(LUE_DISPATCH_KEEP_WAIT),
    without(LUE_DISPATCH_DROP_ANSWER),
    without(LUE_DISPATCH_HOLD_ANSWER),
};

// Mode 1: a transfer is blind and at once.

constexpr state_op<line> mode1_ct_dial_state_op_array[] = {
    {LUE_INPUT, on_mode1_ct_dial_lue_input, LS_IDLE},
};

// Only the input row differs. It leads straight to LS_IDLE, so the line does not pass through
// LS_CT_WAITING; other events in LS_CT_DIAL fall through to the default rows.
constexpr auto mode1_line_state_entry = over_default({
    {LS_CT_DIAL, mode1_ct_dial_state_op_array},
});

// Mode 2: the server transfers and joins.

constexpr state_op<line> start_in_progress_state_op_array[] = {
    {LUE_HOOK_ON,       on_idle_error_lue_hook_on, LS_START_IN_PROGRESS},
    {LNE_CONNECT,       on_idle_error_lne_connect, LS_IDLE},
    {LNE_CALL_IN,       on_idle_lne_call_in,       LS_RINGING},
    {LNE_DISCONNECT,    on_idle_lne_disconnect,    LS_IDLE_ERROR},
    {LNE_AUTH,          on_idle_error_lne_auth,    LS_REGISTRY_FAILED},
    {LNE_REAUTH,        on_idle_error_lne_reauth,  LS_REGISTRY_FAILED},
    {LNE_ERRID,         on_idle_error_lne_errid,   LS_REGISTRY_FAILED},
    {LNE_REGISTRY_FAIL, on_registry_fail,          LS_REGISTRY_FAILED},
    {LUE_HW_FAIL,       on_hw_fail,                LS_HW_FAIL},
};

// LNE_CONNECT, LNE_DISCONNECT and LUE_HW_FAIL lead out of this state. The other rows stay in it,
// so a repeated LNE_AUTH, for example, just shows its text again.
constexpr state_op<line> registry_failed_state_op_array[] = {
    {LNE_AUTH,       on_idle_error_lne_auth,    LS_REGISTRY_FAILED},
    {LNE_REAUTH,     on_idle_error_lne_reauth,  LS_REGISTRY_FAILED},
    {LNE_ERRID,      on_idle_error_lne_errid,   LS_REGISTRY_FAILED},
    {LNE_CONNECT,    on_idle_error_lne_connect, LS_IDLE},
    {LUE_HOOK_ON,    on_idle_error_lue_hook_on, LS_REGISTRY_FAILED},
    {LNE_DISCONNECT, on_idle_lne_disconnect,    LS_IDLE_ERROR},
    {LUE_HW_FAIL,    on_hw_fail,                LS_HW_FAIL},
};

// In this mode LNE_CONNECT is what brings the line from LS_START_IN_PROGRESS or LS_REGISTRY_FAILED
// to idle. Once it is idle, a further one finds no handler.
constexpr state_op<line> mode2_idle_state_op_array[] = {
    without(LNE_CONNECT),
    without(LUE_RETRIEVE),
    without(LUE_HW_FAIL),
};

// Blocking LNE_CALL_IN keeps a new call from ringing while the user is in the dial state.
constexpr state_op<line> mode2_dial_state_op_array[] = {
    {LUE_INPUT, on_mode2_dial_lue_input, LS_DIALING},
    without(LNE_CALL_IN),
};

// LNE_CT_WT_TIMEOUT is posted by line_ct_waiting_timeout. That timer survives in LS_DIALING only
// because timer_states has a pair for it, so the pair and this row belong together.
constexpr state_op<line> mode2_dialing_state_op_array[] = {
    {LUE_HOOK_OFF,      on_mode2_dialing_lue_hook_off,   LS_IDLE},
    {LNE_CT_WT_TIMEOUT, on_ct_waiting_lne_ct_wt_timeout, LS_DIALING},
    without(LNE_HELD),
};

// The indication tone timer may still run in LS_CONNECTED, but the LNE_LOCAL_TIMEOUT that it posts
// is blocked here. Modes 3 and 4 block it too; mode 5 does not.
constexpr state_op<line> mode2_connected_state_op_array[] = {
    {LUE_TRANSFER, on_mode2_connected_lue_transfer, LS_IDLE},
    {LUE_CONF,     on_mode2_connected_lue_conf,     LS_CONNECTED},
    without(LNE_LOCAL_TIMEOUT),
};

// Success and failure both return to LS_CONNECTED, so what differs between them is left to the
// handlers.
constexpr state_op<line> mode2_conf_waiting_state_op_array[] = {
    {LNE_SUCCESS, on_mode2_conf_waiting_lne_success, LS_CONNECTED},
    {LNE_FAIL,    on_mode2_conf_waiting_lne_fail,    LS_CONNECTED},
};

// LS_CONNECTED appears twice, for the mode's own rows and for the shared ones. The two lists have
// no event in common, so their order does not matter, but both must precede the default rows.
constexpr auto mode2_line_state_entry = over_default({
    {LS_START_IN_PROGRESS, start_in_progress_state_op_array},
    {LS_REGISTRY_FAILED,   registry_failed_state_op_array},
    {LS_IDLE,              mode2_idle_state_op_array},
    {LS_DIAL,              mode2_dial_state_op_array},
    {LS_DIALING,           mode2_dialing_state_op_array},
    {LS_CONNECTED,         mode2_connected_state_op_array},
    {LS_CONNECTED,         plain_connected_state_op_array},
    {LS_CONF_WAITING,      mode2_conf_waiting_state_op_array},
});

// Mode 3: with a call on hold, the transfer key joins the two at once.

constexpr state_op<line> mode3_connected_state_op_array[] = {
    {LUE_TRANSFER,    on_mode3_connected_lue_transfer,    LS_IDLE},
    {LUE_TRANSFER_EX, on_mode3_connected_lue_transfer_ex, LS_CT_DIAL},
    without(LNE_LOCAL_TIMEOUT),
};

// LUE_TRANSFER finishes in LS_IDLE, while LUE_TRANSFER_EX, which line_transfer_ex_timer can post,
// goes on to LS_CT_DIAL.
constexpr auto mode3_line_state_entry = over_default({
    {LS_CONNECTED, mode3_connected_state_op_array},
    {LS_CONNECTED, plain_connected_state_op_array},
});

// Mode 4: the server handles the flash.

constexpr state_op<line> mode4_idle_in_held_state_op_array[] = {
    {LNE_CALL_IN, mode4_on_idle_in_held_lne_call_in, LS_CONNECTED},
    without(LNE_REFRESH),
    without(LUE_RETRIEVE),
    without(LNE_REGISTRY_FAIL),
    without(LUE_HW_FAIL),
};

// LUE_INPUT alone stays in this state. A busy peer or an ended call leads to LS_REMOTE_BUSY or
// LS_CALL_END, the two states in which line_call_end_timeout_timer may run on.
constexpr state_op<line> mode4_refer_state_op_array[] = {
    {LUE_HOOK_OFF,    on_dial_lue_hook_off,       LS_IDLE},
    {LUE_INPUT,       on_mode4_refer_lue_input,   LS_REFER},
    {LNE_DISCONNECT,  on_dial_lne_disconnect,     LS_DIAL_ERROR},
    {LNE_REMOTE_BUSY, on_dialing_lne_remote_busy, LS_REMOTE_BUSY},
    {LNE_CALL_END,    on_connected_lne_call_end,  LS_CALL_END},
};

// LNE_RETRIEVE, which mode4_lne_retrieve_timer can also post, takes the line to LS_IDLE_IN_HELD;
// an LNE_CALL_IN there brings it back to LS_CONNECTED.
constexpr state_op<line> mode4_connected_state_op_array[] = {
    {LUE_HOOK_FLASH, on_mode4_connected_lue_hook_flash, LS_CONNECTED},
    {LNE_RETRIEVE,   mode4_on_connected_lne_retrieve,   LS_IDLE_IN_HELD},
    without(LUE_RETRIEVE),
    without(LUE_TRANSFER),
    without(LUE_CONF),
    without(LNE_LOCAL_TIMEOUT),
};

// LS_IDLE_IN_HELD borrows the rows of the idle state. The mode's own rows must stand before them,
// or an idle row for LNE_CALL_IN would win and the line would ring instead of returning to the
// call.
constexpr auto mode4_line_state_entry = over_default({
    {LS_IDLE_IN_HELD, mode4_idle_in_held_state_op_array},
    {LS_IDLE_IN_HELD, idle_state_op_array},
    {LS_REFER,        mode4_refer_state_op_array},
    {LS_CONNECTED,    mode4_connected_state_op_array},
    {LS_CONNECTED,    plain_connected_state_op_array},
});

// Mode 5: two calls at most, and an unattended transfer.

constexpr state_op<line> mode5_dial_state_op_array[] = {
    {LUE_INPUT,       mode5_on_dial_lue_input,       LS_DIALING},
    {LNE_INVITE_FAIL, mode5_on_dial_lne_invite_fail, LS_CONNECTED},
    without(LUE_RETRIEVE),
    without(LNE_CALL_IN),
};

constexpr state_op<line> mode5_dialing_state_op_array[] = {
    {LUE_BLIND_TRANSFER, mode5_on_dialing_lue_blind_transfer, LS_IDLE},
    without(LNE_HELD),
};

// With LNE_CALLER_DROP blocked, an expiry of lne_caller_drop_call_timer does not end the attempt
// in this state; LS_REMOTE_IN_PROG blocks it as well.
constexpr state_op<line> mode5_remote_ringing_state_op_array[] = {
    {LUE_BLIND_TRANSFER, mode5_on_remote_ringing_lue_blind_transfer, LS_IDLE},
    without(LNE_CALLER_DROP),
    without(LNE_REMOTE_IN_PROG),
    without(LNE_HELD),
};

constexpr state_op<line> mode5_remote_in_prog_state_op_array[] = {
    {LUE_BLIND_TRANSFER, mode5_on_remote_in_prog_lue_blind_transfer, LS_IDLE},
    without(LNE_CALLER_DROP),
    without(LUE_INPUT),
};

constexpr state_op<line> mode5_connected_state_op_array[] = {
    {LUE_HOLD,        mode5_on_connected_lue_hold,        LS_HOLDING},
    {LUE_HOOK_FLASH,  mode5_on_connected_lue_hook_flash,  LS_DIAL},
    {LNE_REMOTE_BUSY, mode5_on_connected_lne_remote_busy, LS_REMOTE_BUSY},
    without(LUE_RETRIEVE),
};

// A failed INVITE returns to LS_CONNECTED just as LNE_RETRIEVE does, whereas LNE_REFRESH ends in
// LS_CALL_END.
constexpr state_op<line> mode5_holding_state_op_array[] = {
    {LNE_RETRIEVE,    mode5_on_holding_lne_retrieve,    LS_CONNECTED},
    {LNE_REFRESH,     mode5_on_holding_lne_refresh,     LS_CALL_END},
    {LNE_INVITE_FAIL, mode5_on_holding_lne_invite_fail, LS_CONNECTED},
    {LNE_REMOTE_BUSY, mode5_on_holding_lne_remote_busy, LS_REMOTE_BUSY},
    without(LUE_INPUT),
};

constexpr state_op<line> mode5_ct_dial_state_op_array[] = {
    {LUE_INPUT, mode5_on_ct_dial_lue_input, LS_CT_WAITING},
};

// Hanging up, the blind transfer key and the hold key share one handler and all lead to LS_IDLE.
// Ringing at the far end keeps the line in this state, and the waiting timeout is blocked, so time
// alone does not end the wait through that event.
constexpr state_op<line> mode5_ct_waiting_state_op_array[] = {
    {LUE_HOOK_OFF,       mode5_on_ct_waiting_lue_hook_off,    LS_IDLE},
    {LUE_BLIND_TRANSFER, mode5_on_ct_waiting_lue_hook_off,    LS_IDLE},
    {LUE_HOLD,           mode5_on_ct_waiting_lue_hook_off,    LS_IDLE},
    {LNE_REMOTE_RINGING, on_dialing_lne_remote_ringing,       LS_CT_WAITING},
    {LNE_REMOTE_ANSWER,  on_remote_ringing_lne_remote_answer, LS_CONNECTED},
    {LNE_REMOTE_BUSY,    on_remote_ringing_lne_remote_busy,   LS_REMOTE_BUSY},
    without(LNE_CT_WT_TIMEOUT),
};

constexpr auto mode5_line_state_entry = over_default({
    {LS_DIAL,           mode5_dial_state_op_array},
    {LS_DIALING,        mode5_dialing_state_op_array},
    {LS_REMOTE_RINGING, mode5_remote_ringing_state_op_array},
    {LS_REMOTE_IN_PROG, mode5_remote_in_prog_state_op_array},
    {LS_CONNECTED,      mode5_connected_state_op_array},
    {LS_CONNECTED,      plain_connected_state_op_array},
    {LS_HOLDING,        mode5_holding_state_op_array},
    {LS_CT_DIAL,        mode5_ct_dial_state_op_array},
    {LS_CT_WAITING,     mode5_ct_waiting_state_op_array},
});

// clang-format on

// What belongs to a state ends with it, whichever handler led out of it; and a call that waited for the line
// rings once it is idle.
void on_change(line& ln) {
    // Needs the new state to be stored in ln.state already: the timer is checked against it, and
    // line_ring_waiting_call tests it for LS_IDLE.
    line_stop_stale_timer(ln);
    line_forget_stale_transfer(ln);
    line_send_state(ln);
    line_ring_waiting_call(ln);
}

constexpr state_handle<line> default_line_state_handle{default_line_state_entry, on_change};
constexpr state_handle<line> mode1_line_state_handle{mode1_line_state_entry, on_change};
constexpr state_handle<line> mode2_line_state_handle{mode2_line_state_entry, on_change};
constexpr state_handle<line> mode3_line_state_handle{mode3_line_state_entry, on_change};
constexpr state_handle<line> mode4_line_state_handle{mode4_line_state_entry, on_change};
constexpr state_handle<line> mode5_line_state_handle{mode5_line_state_entry, on_change};

} // namespace

// The handles have static storage, so the reference stays valid while the program runs. A number
// outside 1 to 5, such as 0, selects the default table and is not an error.
const state_handle<line>& line_state_handle_for(int mode) {
    switch (mode) {
    case 1: return mode1_line_state_handle;
    case 2: return mode2_line_state_handle;
    case 3: return mode3_line_state_handle;
    case 4: return mode4_line_state_handle;
    case 5: return mode5_line_state_handle;
    default: return default_line_state_handle;
    }
}

} // namespace quorin
