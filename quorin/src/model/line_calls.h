// Where a line keeps its calls. A call moves from owner to owner only through these functions.
#pragma once

#include "model/line.h"

namespace quorin {

// The caller owns it until it gives it a place.
std::unique_ptr<call> call_create(line& ln, contact& binding);

// Takes a call from the line or the transfer session that owns it.
std::unique_ptr<call> call_detach(call& c);

bool call_is_current(call& c);
bool call_is_pending(call& c); // among its line's `calls`

// Its first INVITE, in either direction, has no final response yet.
bool call_is_unanswered(const call& c);

// On a line without a current call. The line goes over to the call's account.
void line_make_current(std::unique_ptr<call> c);
inline void line_make_current(call& c) { line_make_current(call_detach(c)); }

// Keeps the call among the line's `calls` as a held one.
enum queue_end { at_front, at_back };
void line_keep_held(call& c, queue_end end);

// Gives a new call the place and the kind of one that the line owns, and gives that one back.
std::unique_ptr<call> line_replace_call(call& old, std::unique_ptr<call> successor);

// The first of that kind among the line's `calls`; null when there is none.
call* line_find_pending(const line& ln, call_kind kind);

// The user is off hook and in an answered call, though the peer may hold it.
bool line_is_in_call(const line& ln);

// Its voice should flow now: it is current or in the conference, and nobody holds it.
bool call_is_audible(call& c);

} // namespace quorin
