// What a call learns from the headers of an INVITE or its answer.
#pragma once

#include "model/call.h"

namespace quorin {

// The values of --obddtmf, and of a call's `dtmf_mode`, with which digits travel in INFO requests.
constexpr int dtmf_in_info_text = 2;
constexpr int dtmf_in_info_event = 3;

constexpr std::string_view dtmf_relay_type = "application/dtmf-relay";
constexpr std::string_view telephone_event_type = "audio/telephone-event";

// The caller's name.
void get_remote_party_id(const osip_message_t& invite, call& c);

// How the peer wants its digits. The user interface is told when the peer has a wish.
void get_remote_party_outband_dtmf_type(const osip_message_t& message, call& c);

void get_vos_key(const osip_message_t& invite, call& c);

// From the first Alert-Info; never 0.
int get_ring_type(const osip_message_t& invite);

} // namespace quorin
