// What the user interface is told about calls: names, line numbers, pending calls and call records. Every
// name that comes out of here is one line.
#pragma once

#include "model/line.h"

namespace quorin {

// The peer's, from the call's dialog; empty without one.
std::string call_get_user_name(const call& c);
std::string call_get_display_name(const call& c);

// Those of the current call. Until it has a dialog the number is the one dialled.
std::string line_get_user_name(const line& ln);
std::string line_get_display_name(const line& ln);

// Seconds since the call was answered.
long long call_duration(const call& c);

// The number of the line key in the multi-server modes; nothing otherwise.
std::optional<int> get_line_id(const line& ln);

// The number with "#" and the line key's in front, if there is one.
std::string with_line_id(std::optional<int> line_id, std::string_view number);

// In the multi-server modes: the line key of the current call is in that state.
void report_used_alias_state(line& ln, const char* state, const std::string& number);

void line_show_pending_call(line& ln);

struct call_record {
    bool incoming = false;
    std::string number;
    std::string name;
    long long start = 0; // both 0 for a call that was never answered
    long long duration = 0;
};

// For the current call, which ends now; without one, for the number that was dialled.
call_record line_end_record(line& ln);

// The record as the standard dialect and as --newui write it.
std::string build_cdr_1(std::optional<int> line_id, const call_record& record);
std::string build_cdr(const call_record& record);

// The lines of a record under --newui.
std::string cdr_fields(const call_record& record);

void line_send_record(line& ln);

// For a call that ends while it is not the line's current one.
void call_send_record(call& c);

// For a waiting call that ends unanswered.
void call_send_missed_record(call& c);

} // namespace quorin
