// The offers and answers that the agent sends. They name the address and port of the call's channel, so the
// call's media must be open. Each builder logs its reason and gives null when it fails. All SDPs of a call
// are one session: the same id in their origin, and in each the version after the last one's.
#pragma once

#include "model/line.h"

namespace quorin {

// The packet time that every SDP advertises while it is above 0. Placing a call resets it to --ptime; an
// offer that has one replaces it.
inline int gi_set_ptime = -1;

constexpr std::string_view acrypt_key_type = "X-ACrypt";

// Offers. Only the first, for the line's current call, announces the fast cipher.
sdp_message line_create_sdp(line& ln);
sdp_message line_create_sdp_with_call(call& c);

// Answers. Only the second turns to T.38 when the offer asks for it.
sdp_message line_create_local_sdp(line& ln, const sdp_message_t& offer);
sdp_message call_create_local_sdp(call& c, const sdp_message_t& offer);

// What line_create_local_sdp gives, for a call that need not be the current one.
sdp_message call_create_audio_answer(call& c, const sdp_message_t& offer);

// The same, only to be read, for what both sides can do. It is never sent, and takes no version.
sdp_message call_draft_audio_answer(call& c, const sdp_message_t& offer);

// They set the call's `t38_pending`.
sdp_message line_create_t38_sdp(line& ln);
sdp_message call_create_t38_sdp(call& c);

// Both make an offer from the SDP that the call keeps, which may have been an answer. The kept SDP becomes
// the offer that resumes the call; the hold offer is a copy.
sdp_message line_create_hold_sdp(call& c);
sdp_message line_create_resume_sdp(call& c);

// The last SDP made for the call does not go out: the next one takes its version, so that the peer sees each
// version follow the one before.
void call_sdp_not_sent(call& c);

// Whether the line does T.38 and the SDP asks for it.
bool is_t38(const line& ln, const sdp_message_t& sdp);

// 0 when no audio line has one.
int sdp_get_ptime(const sdp_message_t& sdp);

// The payload number of "telephone-event" in the media lines of that kind.
std::optional<int> get_sdp_payload_type(const sdp_message_t& sdp, std::string_view media = "audio");

// With --fast-crypt, agrees to the fast cipher when the offer announces it.
void sdp_set_acrypt_key(sdp_message_t& answer, const sdp_message_t& offer);

} // namespace quorin
