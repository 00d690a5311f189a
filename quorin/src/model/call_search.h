// Finding the call, the line or the transfer session that a message is about. Groups and lines are searched
// in order, and each look-up gives null when nothing matches.
#pragma once

#include "model/phone.h"

namespace quorin {

// By transaction, whoever owns the call.
call* phone_search_call_by_inv_trans(const phone& ph, const transaction& trans);
call* phone_search_call_by_reinv_trans(const phone& ph, const transaction& trans);

// By dialog, whoever owns the call.
call* phone_search_call_by_dialog_uas(const phone& ph, const osip_message_t& request);
call* phone_search_call_by_dialog_uac(const phone& ph, const osip_message_t& response);
call* group_search_call_by_replaces(const group& grp, std::string_view replaces);

// The session whose first or second call it is.
ct_session* phone_search_ct_session_by_call(call& c);

// The session that sent this REFER.
ct_session* phone_search_ct_session_by_transaction(const phone& ph, const transaction& trans);

// Which lines can take a call.
bool line_search_idle(const line& ln);
bool line_search_error_idle(const line& ln);
bool line_search_notin_dial(const line& ln);
bool match_idle_line_by_id(const line& ln, int line_id);

line* get_idle_line(const klist<line>& lines);

// The first of those with the fewest pending calls.
line& line_search_min_pending(const group& grp);

// Whether the message belongs to the line's current call.
bool line_search_dialog_uas(const line& ln, const osip_message_t& request);
bool line_search_dialog_uac(const line& ln, const osip_message_t& response);

// The binding that the line's `selector` names.
contact* get_contact_by_id(line& ln);

} // namespace quorin
