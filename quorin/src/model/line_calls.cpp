#include "model/line_calls.h"

#include "model/ui.h"

namespace quorin {

std::unique_ptr<call> call_create(line& ln, contact& binding) {
    auto made = std::make_unique<call>(ln);
    call_bind(*made, binding);
    line_ui_cmd(ln, "T_OB_DTMF 0");
    return made;
}

std::unique_ptr<call> call_detach(call& c) {
    line& ln = line_of(c);
    if (call_is_current(c))
        return std::move(ln.current_call);
    for (ct_session& session : ln.ct_sessions) {
        if (auto taken = klist_take(session.calls, &c))
            return taken;
    }
    assert(call_is_pending(c));
    return klist_take(ln.calls, &c);
}

bool call_is_current(call& c) { return line_of(c).current_call.get() == &c; }

bool call_is_pending(call& c) {
    return klist_search_ex(line_of(c).calls, [&](const call& other) { return &other == &c; }) != nullptr;
}

bool call_is_unanswered(const call& c) { return c.invite_trans && c.invite_trans->final_status == 0; }

void line_make_current(std::unique_ptr<call> c) {
    line& ln = line_of(*c);
    assert(!ln.current_call);
    c->kind = CALL_ORDINARY;
    ln.account = c->account;
    ln.account->current_binding = c->binding;
    ln.current_call = std::move(c);
}

void line_keep_held(call& c, queue_end end) {
    c.kind = CALL_HELD;
    if (end == at_front)
        klist_push(line_of(c).calls, call_detach(c));
    else
        klist_push_back(line_of(c).calls, call_detach(c));
}

std::unique_ptr<call> line_replace_call(call& old, std::unique_ptr<call> successor) {
    line& ln = line_of(old);
    successor->kind = old.kind;
    if (!call_is_current(old))
        return klist_replace(ln.calls, old, std::move(successor));
    auto replaced = call_detach(old);
    line_make_current(std::move(successor));
    ln.current_call->kind = old.kind;
    return replaced;
}

call* line_find_pending(const line& ln, call_kind kind) {
    return klist_search_ex(ln.calls, [kind](const call& c) { return c.kind == kind; });
}

bool line_is_in_call(const line& ln) {
    return line_is_in(ln,
                      {LS_CONNECTED, LS_LOCAL_CONF, LS_HELD, LS_HELD_ON_DIALING, LS_HELD_ON_REMOTE_RINGING});
}

bool call_is_audible(call& c) {
    const line& ln = line_of(c);
    return ln.state == LS_LOCAL_CONF ? c.kind == CALL_CONFERENCE
                                     : ln.state == LS_CONNECTED && call_is_current(c);
}

} // namespace quorin
