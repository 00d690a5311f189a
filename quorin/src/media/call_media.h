// A call's voice or fax: its session at the line's gateway and the one channel in it. The handlers decide
// when; these operations log what goes wrong and give false.
#pragma once

#include "model/line.h"

namespace quorin {

// Both open a session and its channel, in place of the session that the call had. The gateway is told the
// address of the SIP server and chooses the local endpoints: the SDP is made from the channel as opened. An
// incoming call has no cipher attributes to send yet.
bool phone_open_media(call& c);
bool call_open_media(call& c, const sockaddr_in& server_addr);

// Harmless without a session. A call that dies closes its session itself.
void phone_close_media(call& c);
void call_close_media(call& c);

// Which SDP holds the choice of codec: ours when we answered, the peer's when we offered.
enum sdp_choice { use_remote_sdp, use_local_sdp };
enum channel_start { start_enabled, keep_disabled };

// Gives the channel its codec and the peer's addresses.
bool phone_init_media(call& c, sdp_choice choice, channel_start start = start_enabled);

// The same from the peer's answer to our offer, with our own addresses too. The channel's mode stays.
bool phone_set_channel_info(call& c);

// Tells the gateway the peer's payload number for telephone events. Both operations above end with it.
bool phone_set_rfc2833_channel_info(call& c);

// Their counterparts for T.38, which clear `t38_pending`. The first enables the channel.
bool phone_init_t38_media(call& c, sdp_choice choice, bool t38_flag);
bool phone_set_t38_channel_info(call& c, bool t38_flag);

bool phone_enable_media(call& c);
bool phone_disable_media(call& c);
bool phone_enable_media_conf(call& c);
bool phone_close_channel(call& c);

// Has the gateway send the digit as an RFC 2833 event.
bool phone_send_dtmf_event(call& c, char digit);

// As the gateway last described it; null without one.
const channel_info* call_get_channel_info(const call& c);

} // namespace quorin
