// A call: one SIP dialog with its SDP and its session at the media gateway.
#pragma once

#include "core/options.h"
#include "gateway/session.h"
#include "model/alias.h"

namespace quorin {

struct line;

enum call_kind {
    CALL_ORDINARY = 0,
    CALL_WAITING = 1,    // incoming and not yet answered, behind another call
    CALL_HELD = 2,       // by this side
    CALL_CONFERENCE = 4, // in the line's local conference
};

// What a re-INVITE of ours asks the peer for.
enum reinvite_kind { REINVITE_HOLD, REINVITE_RETRIEVE, REINVITE_CONFERENCE, REINVITE_T38 };

// A dialog has one INVITE transaction in progress at a time, in either direction (RFC 3261 §14.1). Ours wait
// for their turn here.
struct reinvite_turn {
    std::optional<reinvite_kind> waiting; // asked for while the dialog was busy; the channel is switched
    reinvite_kind latest = REINVITE_HOLD; // what the latest re-INVITE that went was for
    bool awaits_ack = false;              // our 200 to the peer's INVITE has not been acknowledged
    bool backs_off = false;               // the wait after a 491 runs
    bool repeated = false;                // the latest re-INVITE repeats one that was refused with 491
};

// Belongs to one line for life, and is kept in one place at a time: as the line's current call, among its
// other calls, or by one of its transfer sessions.
struct call : obj_head {
    static constexpr const char* type = "call";
    explicit call(line& ln);
    ~call();

    call_kind kind = CALL_ORDINARY;
    alias* account = nullptr;
    contact* binding = nullptr; // set by call_bind
    std::string caller_name;    // from Remote-Party-ID
    std::string refer_target;   // the number that was dialled for it: how a transfer names its peer
    bool answered = false;      // set by call_start
    int64_t start_time = 0;     // on the wall clock
    int64_t end_time = 0;

    sip_dialog dialog;
    transaction_hold invite_trans;
    obj_ref<transaction> reinvite_trans; // of this side's last re-INVITE
    reinvite_turn reinvites;
    int ack_cseq = 0; // of this side's first INVITE, once it is answered
    sip_credentials authorization;
    sip_credentials proxy_authorization;
    int invite_retries = 0; // INVITEs repeated with credentials since the last 2xx
    int redirects = 0;      // 302 responses followed
    bool anonymous = false;

    sdp_message remote_sdp;
    sdp_message local_sdp;
    std::optional<sdp_origin> origin; // of the last SDP made for the call
    bool i_sdp_flag = false;          // the incoming INVITE carried an offer
    mg_session_handle mg_session;
    uint32_t mg_channel = 1;
    uint64_t remote_address_serial = 0; // of the latest setting of the peer's address; a look-up for an
                                        // earlier one, answered late, changes nothing
    bool early_media = false;
    bool t38_pending = false;
    int dtmf_pt = gi_dtmf_pt;
    int dtmf_mode = 0;    // 0: as --obddtmf says
    int vos_call_ref = 0; // for the VOS2000 cipher
};

// Gives the call its account and its binding, which counts the call for as long as it lives.
void call_bind(call& c, contact& binding);

// The call is answered; its time runs from now.
void call_start(call& c);

} // namespace quorin
