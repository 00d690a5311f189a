// The root of everything SIP: the stack, the addresses and the groups.
#pragma once

#include "model/group.h"
#include "model/kept_message.h"
#include "net/relay.h"
#include "net/stun.h"

namespace quorin {

// Owned by the app. A text that is not configured is empty.
struct phone : obj_head {
    static constexpr const char* type = "phone";
    explicit phone(obj_head& application) : obj_head(type, &application) {}

    sip_stack osip{this}; // before the groups, whose calls hold its transactions

    std::string server; // like the proxies and the STUN server, a host with an optional port
    std::string proxy;
    std::string outbound_proxy;
    std::string stun_server;
    std::string domain;
    std::optional<std::string> user_agent;
    int max_forwards = 30;
    bool mwi = false;

    std::string client;           // the address in our Via and Contact
    bool portfwd_enabled = false; // `client` is configured, not found
    uint16_t local_port = default_sip_port;
    sockaddr_in local_addr{};
    sockaddr_in server_addr{};
    int sip_fd = -1;
    instant last_activity = platform::now();

    std::optional<quorin::relay> relay;                 // with one, every datagram goes through it
    std::optional<stun_transaction_id> stun_request_id; // of the last Binding Request
    bool g_stun_ok = false; // the STUN server has answered, and the groups have started

    klist<resend_msg> resend_msgs; // the newest first, in both
    klist<rerecv_msg> rerecv_msgs;

    int line_count = 0;
    klist<group> groups;

    // Counters of the whole telephone.
    int refusals = 0;              // 403s to the REGISTERs of users who log in, of all accounts together
    int telephone_event_digit = 0; // the next one that an INFO without a digit reports
};

inline phone& phone_of(obj_head& record) { return obj_parent<phone>(record); }

// The first account, of any group, with a binding of that number; null when there is none.
alias* phone_search_alias_by_user(const phone& ph, std::string_view user_id);

// The account whose pending REGISTER, or whose pending SUBSCRIBE, it is; null when there is none.
alias* phone_search_alias_by_transaction(const phone& ph, const transaction& trans);
alias* phone_search_alias_by_sub_trans(const phone& ph, const transaction& trans);

// The phone's own server, or else the first that an account has; empty when there is none.
std::string phone_first_server(const phone& ph);
inline bool phone_has_server(const phone& ph) { return !phone_first_server(ph).empty(); }

} // namespace quorin
