/*
 * Turns expired timers into events for their line. The one state timer is remembered in
 * ln.state_timer, and after a change of state it is stopped unless timer_states pairs it with the
 * new state. Timers armed through line_follow_up are not remembered there, so
 * line_stop_stale_timer leaves them alone.
 */
#include "line/timers.h"

#include "model/app.h"
#include "sip/call_senders.h"

namespace quorin {
namespace {

// The states in which each timer goes on running.
constexpr std::pair<line_timer, line_state> timer_states[] = {
    {line_incoming_call_noresponse_timeout, LS_RINGING},
    {line_incoming_call_noresponse_timeout, LS_RETRIEVING},
    {line_incoming_call_noanswer_forward, LS_RINGING},
    {lne_caller_drop_call_timer, LS_REMOTE_RINGING},
    {lne_caller_drop_call_timer, LS_REMOTE_IN_PROG},
    {line_call_end_timeout_timer, LS_CALL_END},
    {line_call_end_timeout_timer, LS_REMOTE_BUSY},
    {lne_indication_tone_timer, LS_CONNECTED},
    {line_ct_waiting_timeout, LS_CT_WAITING},
    {line_ct_waiting_timeout, LS_DIALING}, // mode 2
    {line_ring_back_end_timer, LS_LOCAL_RINGING},
};

int post(line& ln, line_event event) {
    // The result is not passed on, so the timer ends in the same way when the line refuses the
    // event.
    line_change_state(ln, event);
    return KTIMER_DONE;
}

void stop_state_timer(line& ln) {
    // The field is cleared as it is read, so a second call finds null and does nothing.
    if (const line_timer armed = std::exchange(ln.state_timer, nullptr))
        ktimer_reset(timers_of(ln), armed, ln);
}

} // namespace

int line_incoming_call_noresponse_timeout(line& ln) {
    LOG("\t\tincoming call no response!\n");
    return post(ln, LNE_LOCAL_TIMEOUT);
}

int line_incoming_call_noanswer_forward(line& ln) { return post(ln, LNE_NOANSWER_FORWARD); }
int lne_caller_drop_call_timer(line& ln) { return post(ln, LNE_CALLER_DROP); }
int line_call_end_timeout_timer(line& ln) { return post(ln, LNE_LOCAL_TIMEOUT); }
int lne_indication_tone_timer(line& ln) { return post(ln, LNE_LOCAL_TIMEOUT); }
int line_ct_waiting_timeout(line& ln) { return post(ln, LNE_CT_WT_TIMEOUT); }
int line_ring_back_end_timer(line& ln) { return post(ln, LNE_CALL_END); }

void line_set_state_timer(line& ln, milliseconds delay, line_timer timer) {
    // Must come before the assignment: once the field names the new timer, the old one could no
    // longer be found and would run on.
    stop_state_timer(ln);
    ln.state_timer = timer;
    ktimer_set(timers_of(ln), delay, timer, ln);
}

void line_stop_stale_timer(line& ln) {
    const std::pair present(ln.state_timer, ln.state);
    // A handler arms its timer before the next state is stored. With LS_RINGING stored after
    // LNE_CALL_IN, the no-response timer matches a pair and runs on; with LS_CONNECTED after the
    // answer it matches none and is stopped. A null timer matches none either, which is harmless.
    if (std::find(std::begin(timer_states), std::end(timer_states), present) == std::end(timer_states))
        stop_state_timer(ln);
}

int line_hook_off_timer(line& ln) {
    LOG_CHECKPOINT();
    return post(ln, LUE_HOOK_OFF);
}

int line_hook_on_timer(line& ln) {
    LOG_CHECKPOINT();
    return post(ln, LUE_HOOK_ON);
}

int line_hook_flash_timer(line& ln) { return post(ln, LUE_HOOK_FLASH); }
int line_transfer_ex_timer(line& ln) { return post(ln, LUE_TRANSFER_EX); }
int mode4_lne_retrieve_timer(line& ln) { return post(ln, LNE_RETRIEVE); }
int mode4_lne_held_timer(line& ln) { return post(ln, LNE_HELD_TIMEOUT); }

void line_follow_up(line& ln, line_timer timer) { ktimer_set(timers_of(ln), 0ms, timer, ln); }

int lne_bye(line& ln) {
    // Both timers are reset ahead of the hang-up, so neither a second lne_bye nor an
    // LNE_CALLER_DROP follows for this call.
    ktimer_reset(timers_of(ln), lne_bye, ln);
    ktimer_reset(timers_of(ln), lne_caller_drop_call_timer, ln);
    if (ln.current_call)
        phone_hang_up(*ln.current_call);
    return KTIMER_DONE;
}

} // namespace quorin
