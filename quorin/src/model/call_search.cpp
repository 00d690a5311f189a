#include "model/call_search.h"

#include "stack/dialog.h"

namespace quorin {
namespace {

constexpr int user_type_answers_while_dialling = 2;

call* line_search_call(const line& ln, auto matches) {
    if (ln.current_call && matches(*ln.current_call))
        return ln.current_call.get();
    for (const ct_session& session : ln.ct_sessions) {
        if (call* found = klist_search_ex(session.calls, matches))
            return found;
    }
    return klist_search_ex(ln.calls, matches);
}

// The first result that is not null.
auto first_found(const auto& list, auto search) -> decltype(search(*list.begin())) {
    for (const auto& element : list) {
        if (auto* found = search(element))
            return found;
    }
    return nullptr;
}

auto* search_lines(const phone& ph, auto search) {
    return first_found(ph.groups, [&](const group& grp) { return first_found(grp.lines, search); });
}

call* phone_search_call(const phone& ph, auto matches) {
    return search_lines(ph, [&](const line& ln) { return line_search_call(ln, matches); });
}

// Until the call is answered, its caller may cancel it without our tag.
bool call_dialog_uas_cmp(const call& c, const osip_message_t& request) {
    return c.dialog && (dialog_matches_as_uas(*c.dialog, request) ||
                        (!c.answered && dialog_matches_invite_as_uas(*c.dialog, request)));
}

bool call_dialog_uac_cmp(const call& c, const osip_message_t& response) {
    return c.dialog && dialog_matches_as_uac(*c.dialog, response);
}

} // namespace

call* phone_search_call_by_inv_trans(const phone& ph, const transaction& trans) {
    return phone_search_call(ph, [&](const call& c) { return c.invite_trans == &trans; });
}

call* phone_search_call_by_reinv_trans(const phone& ph, const transaction& trans) {
    return phone_search_call(ph, [&](const call& c) { return c.reinvite_trans == &trans; });
}

call* phone_search_call_by_dialog_uas(const phone& ph, const osip_message_t& request) {
    return phone_search_call(ph, [&](const call& c) { return call_dialog_uas_cmp(c, request); });
}

call* phone_search_call_by_dialog_uac(const phone& ph, const osip_message_t& response) {
    return phone_search_call(ph, [&](const call& c) { return call_dialog_uac_cmp(c, response); });
}

call* group_search_call_by_replaces(const group& grp, std::string_view replaces) {
    const auto is_named = [&](const call& c) {
        return c.dialog && dialog_is_replaced_by(*c.dialog, replaces);
    };
    return first_found(grp.lines, [&](const line& ln) { return line_search_call(ln, is_named); });
}

ct_session* phone_search_ct_session_by_call(call& c) {
    return klist_search_ex(line_of(c).ct_sessions, [&](const ct_session& session) {
        return session.first_call == &c || session.second_call == &c;
    });
}

ct_session* phone_search_ct_session_by_transaction(const phone& ph, const transaction& trans) {
    const auto sent_it = [&](const ct_session& session) { return session.refer_trans == &trans; };
    return search_lines(ph, [&](const line& ln) { return klist_search_ex(ln.ct_sessions, sent_it); });
}

bool line_search_idle(const line& ln) {
    return line_is_in(ln, {LS_IDLE, LS_IDLE_IN_HELD}) ||
           (ln.state == LS_DIAL && gi_user_type == user_type_answers_while_dialling);
}

bool line_search_error_idle(const line& ln) { return line_is_in(ln, {LS_IDLE, LS_IDLE_ERROR}); }

bool line_search_notin_dial(const line& ln) { return !line_is_in(ln, {LS_DIAL, LS_DIALING}); }

bool match_idle_line_by_id(const line& ln, int line_id) {
    return ln.line_id == line_id && line_is_in(ln, {LS_IDLE, LS_IDLE_IN_HELD});
}

line* get_idle_line(const klist<line>& lines) {
    return klist_search_ex(lines, [](const line& ln) { return ln.state == LS_IDLE; });
}

line& line_search_min_pending(const group& grp) {
    line* best = &*grp.lines.begin();
    for (line& ln : grp.lines) {
        if (ln.calls.size() < best->calls.size())
            best = &ln;
    }
    return *best;
}

bool line_search_dialog_uas(const line& ln, const osip_message_t& request) {
    return ln.current_call && call_dialog_uas_cmp(*ln.current_call, request);
}

bool line_search_dialog_uac(const line& ln, const osip_message_t& response) {
    return ln.current_call && call_dialog_uac_cmp(*ln.current_call, response);
}

contact* get_contact_by_id(line& ln) {
    if (!gi_mul_svr)
        return ln.account ? alias_get_contact_by_id(*ln.account, ln.selector - 1) : nullptr;
    const alias* account = get_alias_by_id(group_of(ln), ln.selector - 1);
    return account ? klist_first(account->contacts) : nullptr;
}

} // namespace quorin
