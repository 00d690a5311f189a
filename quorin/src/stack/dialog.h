// SIP dialogs: making them, and telling which one a message or a Replaces value means.
#pragma once

#include "stack/message.h"

namespace quorin {

// The `local_cseq` of a callee's dialog until the callee has sent a request in it.
constexpr int no_local_cseq = -1;

// From an INVITE and our first response to it, which brings our tag. Null on failure.
sip_dialog dialog_init_as_uas(osip_message_t& invite, osip_message_t& response);

// Takes the route set, the target and the tag from a response to our INVITE, whatever earlier ones said: the
// party that answers need not be the one that rang. Makes the dialog if there is none. False on failure.
bool dialog_update_as_uac(sip_dialog& dialog, osip_message_t& response);

// Replaces the remote tag by that of the response, if it has one.
void sipmsg_dialog_update_tag_as_uac(osip_dialog_t& dialog, const osip_message_t& response);

// Both tags must be the dialog's (RFC 3261, section 12.2.2): a request without ours is outside every dialog.
bool dialog_matches_as_uas(const osip_dialog_t& dialog, const osip_message_t& request);
bool dialog_matches_as_uac(const osip_dialog_t& dialog, const osip_message_t& response);

// A CANCEL carries the To of the INVITE that it cancels, without our tag, and so may the ACK of a refusal.
// Only a dialog that an INVITE to us opened has such an INVITE.
bool dialog_matches_invite_as_uas(const osip_dialog_t& dialog, const osip_message_t& request);

// Where requests in the dialog go: the peer's Contact, or else its address.
const osip_uri_t& dialog_target(const osip_dialog_t& dialog);

// The Replaces value, not escaped, by which the peer knows the dialog.
std::string dialog_replaces_value(const osip_dialog_t& dialog);

// Whether a received Replaces value has the dialog's whole Call-ID and both its tags.
bool dialog_is_replaced_by(const osip_dialog_t& dialog, std::string_view replaces);

} // namespace quorin
