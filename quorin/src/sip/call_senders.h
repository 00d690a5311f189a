// What the line's handlers and the SIP handlers can do with a call: answer, acknowledge, change and end it.
#pragma once

#include "media/call_media.h"
#include "sip/call_requests.h"

namespace quorin {

// Answering. Both are for an incoming call that has had no final response.

// With a STUN server, or without an offer, the media start only when the ACK comes.
void phone_connect(call& c, channel_start start = start_enabled);

// The call stays; after a final status the caller drops it.
void phone_unanswer(call& c, int status);

// Gives the channel what our answer to the peer's offer says.
void phone_start_answered_media(call& c, channel_start start);

// Switches the channel on again, into the conference if the call is in one, provided that its voice should
// flow.
void phone_restore_media(call& c);

// Acknowledging: the 2xx to the call's first INVITE, or to the re-INVITE with that number.
void phone_ack(call& c);
void phone_ack_reinvite(call& c, int cseq);

// Changing.

// Switches the channel and tells the peer, at once or when the dialog is free.
bool phone_reinvite(call& c, reinvite_kind kind);

// Tells the peer what the channel has been switched to already.
bool phone_reoffer(call& c, reinvite_kind kind);

// Sends a finished re-INVITE; it is the call's latest one from now on.
bool send_reinvite(call& c, sip_message invite);

// The first character of the line's `dialled`, in its current call.
bool phone_dtmf(line& ln);
bool phone_flashhook(line& ln);

// Ending. After each of these the call is gone, whether or not the peer could be told.

void phone_bye(call& c);
void phone_cancel(call& c);

// In the way that the call needs: BYE, CANCEL, or that refusal.
void phone_hang_up(call& c, int refusal = 486);

// Without a word to the peer. A transfer session that counted on the call hears of it.
void phone_drop_call(call& c);

// The BYE alone.
void send_bye(dialog_leg leg);

// A challenged BYE is sent once more, with credentials.
void bye_4xx_received(transaction& trans, const osip_message_t& response);

} // namespace quorin
