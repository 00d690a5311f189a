// An account, and the up to four numbers (bindings) that it registers.
#pragma once

#include "stack/offer_answer.h"
#include "stack/transaction.h"

namespace quorin {

struct contact : obj_head {
    static constexpr const char* type = "contact";
    explicit contact(obj_head& account) : obj_head(type, &account) {}

    int id = 0; // its place in the configuration, 0 to 3
    std::string user_id;
    std::string login;
    std::string password; // never logged
    std::string display_name;

    std::string call_id_number; // of all its requests outside a dialog; made when first needed
    int reg_cseq = 1;           // counts those requests
    int invite_cseq = 1;        // counts INVITEs and requests inside dialogs
    int i_call = 0;             // calls that use it

    bool binding_state = false; // its first REGISTER has gone out
    bool unregistering = false; // its account is leaving, and the server has yet to answer for it
    int asked_expires = 0;      // in its latest REGISTER
    int auth_retries = 0;       // challenges answered since the last success
    sip_challenge www_challenge;
    sip_challenge proxy_challenge;
    obj_ref<transaction> reg_trans;
};

enum alias_state { ALIAS_UNREGISTERED = 0, ALIAS_REGISTERED = 1, ALIAS_UNREGISTERING = 3 };

enum forwarding {
    FORWARD_OFF = 0,
    FORWARD_ALWAYS = 1,
    FORWARD_BUSY = 2,
    FORWARD_NO_ANSWER = 3,
    FORWARD_BUSY_OR_NO_ANSWER = 4,
};

constexpr int default_register_expires = 300;
constexpr int default_subscribe_expires = 3600;

// Owned by its group. The configuration gives it at least one binding.
struct alias : obj_head {
    static constexpr const char* type = "alias";
    explicit alias(obj_head& owning_group) : obj_head(type, &owning_group) {}

    int i_id = 0; // its index in the configuration
    klist<contact> contacts;
    contact* current_binding = nullptr; // of the latest call; at first the first one

    std::string server; // like the proxies, a host with an optional port
    std::string proxy;
    std::string s_outbound_proxy;
    std::string domain;
    int forward_type = FORWARD_OFF;
    std::string forward_number;
    bool call_waiting = true;
    std::optional<codec_context> codec_ctx; // with --alias-codec, in place of the line's

    // Registration; times in seconds.
    bool started = false;
    alias_state state = ALIAS_UNREGISTERED;
    int configured_expires = default_register_expires;
    int expires = default_register_expires; // as configured, then as granted
    int requested_expires = 0;
    int min_expires = 0; // from a 423

    // The subscription to message waiting.
    int configured_subscribe_expires = default_subscribe_expires;
    int subscribe_expires = default_subscribe_expires;
    int subscribe_failures = 0;
    std::string sub_remote_tag;
    std::string sub_local_tag;
    obj_ref<transaction> sub_trans;
};

inline alias& alias_of(obj_head& record) { return obj_parent<alias>(record); }

// Null when the account has no such binding.
contact* alias_get_contact_by_id(const alias& account, int id);
contact* alias_get_contact_by_user(const alias& account, std::string_view user_id);
contact* alias_get_contact_by_transaction(const alias& account, const transaction& registration);

// The binding with that number, or else the first one.
contact& get_contact_by_dial_digits(const alias& account, std::string_view user_id);

// Whether it has a number to forward to, and does so in that case.
bool alias_forwards(const alias& account, forwarding reason);

} // namespace quorin
