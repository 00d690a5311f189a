#include "sip/call_end.h"

#include "model/call_report.h"
#include "model/call_search.h"
#include "model/line_calls.h"
#include "sip/call_senders.h"
#include "sip/ct_session.h"

namespace quorin {
namespace {

// These states have no row for LNE_REFRESH and, unlike the others, are left without a word on the pending
// calls. The user interface would go on ringing for one that has ended.
bool is_out_of_service(const line& ln) {
    return line_is_in(ln, {LS_IDLE_ERROR, LS_REGISTRY_FAILED, LS_LOGOUT, LS_HW_FAIL});
}

void end_pending_call(call& c) {
    line& ln = line_of(c);
    // Only there does the handler end the call itself, with a record.
    if (c.kind == CALL_HELD && ln.state == LS_HOLDING && line_change_state(c, LNE_REFRESH))
        return;
    if (c.kind == CALL_WAITING)
        call_send_missed_record(c);
    else
        call_send_record(c); // a held one, or the other party of a conference
    phone_drop_call(c);
    if (!line_change_state(ln, LNE_REFRESH) && is_out_of_service(ln))
        line_show_pending_call(ln);
}

} // namespace

void phone_call_ended(call& c) {
    if (!c.answered && c.dialog->type == CALLER)
        return phone_call_failed(c, 487);
    if (call_is_unanswered(c))
        phone_unanswer(c, 487);
    if (call_is_pending(c))
        return end_pending_call(c);

    const obj_ref<call> ended = &c;
    if (call_is_current(c))
        line_change_state(line_of(c), LNE_CALL_END);
    if (ended)
        phone_drop_call(c);
}

void phone_call_failed(call& c, int status, line_event event) {
    const obj_ref<call> failed = &c;
    line& ln = line_of(c);
    if (ct_session* transfer = phone_search_ct_session_by_call(c)) {
        ct_session_post(*transfer, CTE_REMOTE_BUSY);
    } else {
        ln.last_final_status = status;
        line_change_state(ln, line_takes(ln, event) ? event : LNE_REMOTE_BUSY);
    }
    if (failed)
        phone_hang_up(c);
}

int call_waiting_timeout(call& c) {
    if (c.kind == CALL_WAITING) {
        phone_unanswer(c, 408);
        end_pending_call(c);
    }
    return KTIMER_DONE;
}

} // namespace quorin
