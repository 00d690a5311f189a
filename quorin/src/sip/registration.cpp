/*
 * Starts, repeats and ends registrations by sending REGISTERs from timers. Registering and
 * unregistering both set the account's state and then run start_cycle, which drops old timers and
 * transactions and arms the account's timer with no delay. Its callback goes through the bindings,
 * and alias_register_send builds each request, adds credentials for a kept challenge and records
 * the transaction. The handlers in register_responses.cpp then set the timer for a refresh or
 * retry.
 */
#include "sip/registration.h"

#include "model/app.h"
#include "model/ui.h"
#include "platform/text.h"
#include "sip/account_requests.h"
#include "sip/digest.h"
#include "sip/send.h"

namespace quorin {
namespace {

using platform::format;

void clear_alias_reg_trans(alias& account) {
    for (contact& binding : account.contacts) {
        binding.reg_trans = nullptr;
        binding.auth_retries = 0;
    }
}

// Whatever is still under way was for the opposite purpose, or is about to be repeated.
void start_cycle(alias& account, bool leaving) {
    stop_register_timers(account);
    clear_alias_reg_trans(account);
    for (contact& binding : account.contacts)
        binding.unregistering = leaving;
    // A zero here is what makes the REGISTER a removal; account.expires is left intact for a later
    // registration.
    account.requested_expires = leaving ? 0 : account.expires;
    restart_register_timer(account, 0ms);
}

// --pmode 1 begins by clearing whatever the server holds for the number.
void add_first_contact(osip_message_t& request, contact& binding, bool has_credentials) {
    // In SIP the contact "*" is valid only with an expiry of 0, so both depend on the same flag:
    // the request without credentials clears, the one that answers the challenge registers.
    if (has_credentials)
        set_contact_by_user(request, phone_of(binding), binding.user_id);
    else
        set_field(request, osip_message_set_contact, "*");
    add_header(request, "Expires", std::to_string(has_credentials ? alias_of(binding).expires : 0));
}

std::optional<std::string_view> own_contact_expires(const phone& ph, const osip_message_t& response) {
    const auto or_default = [](std::string_view port) { return port.empty() ? "5060" : port; };
    // Contacts are matched by port alone, and a missing port counts as 5060 on either side. The
    // first match decides, even if it has no expires parameter.
    for (const auto& listed : items<osip_contact_t>(response.contacts)) {
        if (listed.url && or_default(port_of(listed.url)) == or_default(platform::after(ph.client, ':')))
            return find_param(listed.gen_params, "expires");
    }
    return std::nullopt;
}

} // namespace

void group_register(group& grp) {
    LOG_CHECKPOINT();
    if (gi_p2p == P2P_WITHOUT_SERVER)
        return;
    // With a single server only the first account registers; the others are backups that fall_back
    // may start later.
    if (!gi_mul_svr)
        return alias_register(*grp.aliases.begin());
    for (alias& account : grp.aliases)
        alias_register(account);
}

void alias_register(alias& account) {
    if (!std::exchange(account.started, true) && gi_mul_svr)
        group_ui_cmd(group_of(account), format("RSIP%d", account.i_id));
    // Otherwise register_2xx_received would take the 200 to this new REGISTER for the end of a
    // logout. A registered account keeps its state while it refreshes.
    if (account.state == ALIAS_UNREGISTERING)
        account.state = ALIAS_UNREGISTERED;
    start_cycle(account, false);
}

void alias_unregister(alias& account) {
    account.state = ALIAS_UNREGISTERING;
    start_cycle(account, true);
}

int alias_register_timer(alias& account) {
    for (contact& binding : account.contacts) {
        // Must precede contact_register_timer, which sets binding_state, so that the interface
        // hears this only before the binding's first REGISTER.
        if (gi_mul_num && !binding.binding_state)
            group_ui_cmd(group_of(account), format("RSIP%d", ui_number_of(binding)));
        contact_register_timer(binding);
    }
    return KTIMER_DONE;
}

int contact_register_timer(contact& binding) {
    binding.binding_state = true;
    alias_register_send(binding);
    return KTIMER_DONE;
}

void restart_register_timer(alias& account, milliseconds delay) {
    ktimer_restart(timers_of(account), delay, alias_register_timer, account);
}

void stop_register_timers(alias& account) {
    ktimer_reset(timers_of(account), alias_register_timer, account);
    for (const contact& binding : account.contacts)
        ktimer_reset(timers_of(account), contact_register_timer, binding);
}

void group_doubt_registration(group& grp) {
    alias* account = get_registered_alias(grp);
    if (!account || gi_p2p == P2P_WITHOUT_SERVER)
        return;
    account->state = ALIAS_UNREGISTERED;
    start_cycle(*account, false);
    if (alias* next = klist_next(grp.aliases, *account); next && next->state == ALIAS_UNREGISTERED)
        start_cycle(*next, false);
}

bool alias_register_send(contact& binding, std::optional<std::string_view> redirect) {
    sip_message request = build_register_msg(binding, redirect);
    if (!request) {
        LOG("\t\tbuild registration message error!\n");
        return false;
    }
    if (binding.www_challenge)
        add_www_auth(*request, binding, binding.www_challenge.get(), nullptr);
    else if (binding.proxy_challenge)
        add_proxy_auth(*request, binding, binding.proxy_challenge.get(), nullptr);
    if (gi_reg_send_star)
        add_first_contact(*request, binding, binding.www_challenge || binding.proxy_challenge);

    transaction* trans = send_request(phone_of(binding), std::move(request));
    if (!trans)
        return false;
    // In this mode a challenge serves one request. In others it stays, and later REGISTERs carry
    // credentials from the start.
    if (gi_reg_mode == 0) {
        binding.www_challenge.reset();
        binding.proxy_challenge.reset();
    }
    alias& account = alias_of(binding);
    LOG("\n\talias addr:%p reg_trans addr:%p, digits:%s server:%s\n", static_cast<void*>(&account),
        static_cast<void*>(trans), binding.user_id.c_str(), account.server.c_str());
    binding.reg_trans = trans;
    // raise_expiry compares a 423 with this, as requested_expires may have changed since.
    binding.asked_expires = account.requested_expires;
    ktimer_reset(timers_of(binding), contact_register_timer, binding); // this is the retry that it stood for
    return true;
}

// The Expires header is read before our own contact's parameter. With gi_exp_mode set, 7200 under
// a cap of 3600 gives 3600.
int get_expires_in_response(const phone& ph, const osip_message_t& response, int cap) {
    auto text = find_header(response, "expires");
    if (!text)
        text = own_contact_expires(ph, response);
    if (!text)
        return -1;
    const int granted = platform::to_int(*text);
    LOG("\n\texpires: %d\n", granted);
    return gi_exp_mode != 0 ? std::min(granted, cap) : granted;
}

// Converted to milliseconds before halving, so an expiry of 5 seconds gives 2500 ms and not 2
// seconds.
milliseconds refresh_interval(int expires) {
    return expires > 0 ? milliseconds(seconds(expires)) / 2 : retry_pause;
}

} // namespace quorin
