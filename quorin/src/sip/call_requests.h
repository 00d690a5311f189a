// The requests that open a call, and those within its dialog. Each builder gives null when it fails; the SDP
// or the digit is added by the sender.
#pragma once

#include "sip/sipmsg.h"

namespace quorin {

constexpr std::string_view allowed_methods =
    "INVITE, ACK, BYE, CANCEL, OPTIONS, NOTIFY, REFER, REGISTER, MESSAGE, INFO, SUBSCRIBE";

// Our side of a dialog. A dialog can need a request after its call has gone.
struct dialog_leg {
    osip_dialog_t& dialog;
    contact& binding;
};

inline dialog_leg leg_of(const call& c) { return {*c.dialog, *c.binding}; }

// The target has a user and a host. An INVITE that repeats a challenged one keeps its Call-ID, its From and
// what it replaces.
sip_message build_invite_msg(call& c, const osip_uri_t& target, const osip_message_t* challenged = nullptr);

sip_message build_cancel_msg(const osip_message_t& invite, const phone& ph);

sip_message build_reinvite_msg(call& c);
sip_message build_bye_msg(dialog_leg leg);
sip_message build_info_msg(dialog_leg leg);
sip_message build_notify_msg(dialog_leg leg, std::string_view event, std::string_view state,
                             std::string_view sipfrag);

// With a request target the REFER goes to that server instead of the peer.
sip_message build_refer_msg(dialog_leg leg, const osip_to_t& refer_to, std::string_view request_target);

// For the INVITE with that number. It has the Vias of the response, if one is given.
sip_message build_ack_msg(dialog_leg leg, int cseq, const osip_message_t* response = nullptr);

// The same BYE, with the next number and an answer to the response's challenge.
sip_message build_bye_msg_with_auth(const osip_message_t& bye, const osip_message_t& response,
                                    contact& binding);

} // namespace quorin
