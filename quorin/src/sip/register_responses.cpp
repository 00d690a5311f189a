/*
 * Turns the outcome of a REGISTER into the account's state, its next expiry and timer, and what
 * the lines and user interface are told. The three response handlers take what the server answers;
 * register_ended takes a transaction that none of them settled. Each looks up the binding from the
 * transaction and leaves the accounts alone if there is none. Except for a redirect, which is sent
 * on directly, the next REGISTER goes out through a timer callback of registration.cpp, with the
 * challenge kept here.
 */
#include "sip/register_responses.h"

#include <ctime>

#include "model/app.h"
#include "model/ui.h"
#include "platform/text.h"
#include "sip/registration.h"
#include "sip/sipmsg.h"

namespace quorin {
namespace {

using platform::format;

constexpr seconds challenge_pause{4};
constexpr int quick_challenges = 5; // after these, the password is probably wrong
constexpr seconds login_pause{120};
constexpr int tolerated_refusals = 2;

bool uses_backups() { return (gi_backup_svr || gi_pmode == 2) && !gi_mul_svr; }
bool user_logs_in() { return gi_pmode == 2 || gi_login_logout; }

contact* holder_of(transaction& trans) {
    alias* account = phone_search_alias_by_transaction(phone_of(trans), trans);
    return account ? alias_get_contact_by_transaction(*account, trans) : nullptr;
}

void tell_first_line(alias& account, line_event event) {
    line_change_state(*group_of(account).lines.begin(), event);
}

// Both fields are set because they can differ: start_cycle zeroes requested_expires alone to
// leave, and expires keeps the value for the next registration.
void ask_for(alias& account, int expires) { account.expires = account.requested_expires = expires; }

void ask_for_usual(alias& account) {
    ask_for(account, std::max(account.configured_expires, account.min_expires));
}

// Success.

void set_tz() {
    setenv("TZ", "GMT+0", 1);
    tzset();
}

void set_clock_from(const osip_message_t& response) {
    const auto header = find_header(response, "date");
    if (!header)
        return;
    // mktime reads local time but the header is in GMT, so the zone must be set first. The change
    // holds for the whole process.
    set_tz();
    const std::string date(*header);
    LOG("\n\tdate: %s\n", date.c_str());
    tm parts{};
    // The pattern ends at the seconds, so a zone name after them is ignored. A date that doesn't
    // parse gives -1, which leaves the clock alone.
    const time_t time = strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S", &parts) ? mktime(&parts) : -1;
    if (time >= 0)
        platform::set_wall_time(time);
}

// The account has left only when its last binding has: until then their REGISTERs must still say so.
void binding_left(contact& binding) {
    alias& account = alias_of(binding);
    // Cleared before the search, or the binding would find itself. With two bindings leaving, the
    // first answer finds the other and returns; the second finds none and closes the account.
    binding.unregistering = false;
    if (klist_search_ex(account.contacts, [](const contact& other) { return other.unregistering; }))
        return;
    account.state = ALIAS_UNREGISTERED;
    stop_register_timers(account);
}

// Touches only the accounts after this one in the list. A registered one is unregistered, one
// still trying loses its retries, and one already unregistering is left to finish.
void stand_backups_down(alias& account) {
    const auto& accounts = group_of(account).aliases;
    for (alias* backup = klist_next(accounts, account); backup; backup = klist_next(accounts, *backup)) {
        if (backup->state == ALIAS_REGISTERED)
            alias_unregister(*backup);
        else if (backup->state == ALIAS_UNREGISTERED)
            stop_register_timers(*backup);
    }
}

void binding_registered(contact& binding, const osip_message_t& response) {
    alias& account = alias_of(binding);
    // This is -1 when the server names no expiry, and account.expires then stays as asked. A
    // result of 3600 over a minimum of 60 is adopted and refreshed after 1800 seconds; 0 restores
    // the usual expiry and tries again after retry_pause.
    const int granted = get_expires_in_response(phone_of(account), response, account.expires);
    account.state = ALIAS_REGISTERED;
    if (granted == 0)
        ask_for_usual(account);
    else if (granted >= std::max(account.min_expires, 1))
        ask_for(account, granted);
    LOG("\n\tregister_expires=%d real_expires=%d\n", account.expires, granted);
    restart_register_timer(account, refresh_interval(granted == 0 ? 0 : account.expires));

    if (uses_backups())
        stand_backups_down(account);
    group& grp = group_of(account);
    group_change_state(grp, LNE_CONNECT);
    // The flag is global, so one binding's success stops alias_register_send from adding the
    // clearing contact for all.
    gi_reg_send_star = false;
    group_ui_say(grp, {.standard = {format("SVRD%d", gi_mul_num ? ui_number_of(binding) : account.i_id)},
                       .new_ui = {build_register_state("LOGIN")}});
}

// Refusals.

void keep_challenge(contact& binding, const osip_message_t& response) {
    // Both go first, so that at most one is held: alias_register_send prefers the www challenge,
    // and an old one would hide a new proxy challenge.
    binding.www_challenge.reset();
    binding.proxy_challenge.reset();
    if (const auto* www = item_at<osip_www_authenticate_t>(response.www_authenticates)) {
        binding.www_challenge = clone(*www);
        if (!binding.www_challenge)
            LOG("\t\twww authen is null\n");
    } else if (const auto* proxy = item_at<osip_proxy_authenticate_t>(response.proxy_authenticates)) {
        binding.proxy_challenge = clone(*proxy);
    }
    LOG("\n\tsip_www_authen=%p sip_proxy_authen=%p\n", static_cast<void*>(binding.www_challenge.get()),
        static_cast<void*>(binding.proxy_challenge.get()));
}

void answer_challenge(contact& binding, const osip_message_t& response) {
    // With no login there is nothing to answer with, so the challenge is neither kept nor counted,
    // and the whole account tries again after two minutes.
    if (user_logs_in() && binding.login.empty()) {
        tell_first_line(alias_of(binding), LNE_AUTH);
        return restart_register_timer(alias_of(binding), login_pause);
    }
    keep_challenge(binding, response);
    milliseconds delay{0};
    // auth_retries holds the challenges already answered since it was last cleared. At 0 the
    // answer goes at once, at 1 to 4 after 4 seconds, and from 5, where the count stops, after
    // gi_register_retry_interval seconds.
    if (binding.auth_retries > 0) {
        delay =
            binding.auth_retries < quick_challenges ? challenge_pause : seconds(gi_register_retry_interval);
        LOG("\n\tre-register expire is %lld\n", static_cast<long long>(delay.count()));
    }
    binding.auth_retries = std::min(binding.auth_retries + 1, quick_challenges);
    ktimer_restart(timers_of(binding), delay, contact_register_timer, binding);
}

// The count belongs to the phone, so refusals of different bindings add up. Two pass quietly; the
// third clears the count and tells the line, with an event that depends on whether a challenge was
// answered before.
void count_refusal(contact& binding) {
    int& refusals = phone_of(binding).refusals;
    if (++refusals <= tolerated_refusals)
        return;
    refusals = 0;
    tell_first_line(alias_of(binding), binding.auth_retries != 0 ? LNE_REAUTH : LNE_ERRID);
}

// False when the response names no minimum.
bool raise_expiry(contact& binding, const osip_message_t& response) {
    auto text = find_header(response, "min-expires");
    if (!text)
        text = find_header(response, "expires");
    if (!text)
        return false;

    alias& account = alias_of(binding);
    account.min_expires = std::max(platform::to_int(*text), 0);
    LOG("\n\tmin-expires=%d\n", account.min_expires);
    // Compared with what the last REGISTER asked for. Asked 60 with a minimum of 120, 120 is
    // requested at once. Asked 120 with the same minimum, an immediate repeat could loop, so the
    // retry waits for retry_pause.
    const bool raises = account.min_expires > std::max(binding.asked_expires, 0);
    if (raises)
        ask_for(account, account.min_expires);
    else
        ask_for_usual(account);
    restart_register_timer(account, raises ? 0s : retry_pause);
    return true;
}

void yield_to_conflict(alias& account) {
    if (gi_ignore_reg_409)
        restart_register_timer(account, refresh_interval(account.expires));
    else
        group_ui_cmd(group_of(account), "LOGOUT");
}

// Silence.

void disconnect_lines(group& grp) {
    group_change_state(grp, shows_registry_states() ? LNE_REGISTRY_FAIL : LNE_DISCONNECT);
}

void fall_back(alias& account) {
    LOG("\t\tregister failed.  login to backup server\n");
    alias* next = klist_next(group_of(account).aliases, account);
    if (!next)
        return disconnect_lines(group_of(account));
    if (next->state == ALIAS_UNREGISTERED) {
        // An earlier alias_unregister may have left 0 here, with which the backup would ask to be
        // removed instead of registered.
        next->requested_expires = next->expires;
        restart_register_timer(*next, 0ms);
    }
}

// A lone account that was registered still counts here, so its lines hear of the second silence in a row.
void report_silence(contact& binding) {
    alias& account = alias_of(binding);
    group& grp = group_of(account);
    if (gi_mul_svr)
        group_ui_cmd(grp, format("RSIP%d", account.i_id));
    if (gi_mul_num)
        group_ui_cmd(grp, format("RSIP%d", ui_number_of(binding)));
    // Set before the search, so that this account no longer counts as registered in it.
    if (gi_mul_svr || gi_mul_num)
        account.state = ALIAS_UNREGISTERED;
    if (!klist_search_ex(grp.aliases, [](const alias& other) { return other.state == ALIAS_REGISTERED; }))
        disconnect_lines(grp);
}

void registration_failed(contact& binding, int status) {
    alias& account = alias_of(binding);
    if (status == 0) {
        restart_register_timer(account, seconds(gi_register_retry_interval));
        if (uses_backups())
            fall_back(account);
        else
            report_silence(binding);
    } else if (!is_challenge(status)) {
        ktimer_restart(timers_of(binding), retry_pause, contact_register_timer, binding);
    }
    account.state = ALIAS_UNREGISTERED;
}

} // namespace

void register_2xx_received(transaction& trans, const osip_message_t& response) {
    if (response.status_code != 200)
        return;
    if (gi_update_system_time)
        set_clock_from(response);
    contact* binding = holder_of(trans);
    if (!binding) {
        LOG("\t\tcrtical error: alias not found!\n");
        return;
    }
    transaction_hand_over(trans);
    binding->auth_retries = 0;
    // The account's state, not the response, decides whether this 200 confirms a registration or a
    // logout.
    if (alias_of(*binding).state != ALIAS_UNREGISTERING)
        return binding_registered(*binding, response);
    binding_left(*binding);
    group_ui_say(group_of(*binding), {.standard = {"logout"}, .new_ui = {build_register_state("LOGOUT")}});
}

void register_3xx_received(transaction& trans, const osip_message_t& response) {
    contact* holder = holder_of(trans);
    contact* named = holder ? get_contact_from_msg(response, alias_of(*holder)) : nullptr;
    const auto* registrar = item_at<osip_contact_t>(response.contacts);
    if (named && registrar && registrar->url && (response.status_code == 302 || response.status_code == 305))
        alias_register_send(*named, to_text(*registrar->url));
}

void register_4xx_received(transaction& trans, const osip_message_t& response) {
    contact* holder = holder_of(trans);
    if (!holder)
        return;
    alias& account = alias_of(*holder);
    contact* named = get_contact_from_msg(response, account);
    const int status = response.status_code;
    // Challenges and 403 concern the binding that the response names, 423 the one that the
    // transaction belongs to. An unregistering account must not act on 423: raise_expiry would
    // replace its requested expiry of 0 and turn the logout into a registration.
    if (is_challenge(status) && named) {
        answer_challenge(*named, response);
        transaction_hand_over(trans);
    } else if (status == 403 && named && user_logs_in()) {
        count_refusal(*named);
    } else if (status == 409) {
        yield_to_conflict(account);
    } else if (status == 423 && account.state != ALIAS_UNREGISTERING && raise_expiry(*holder, response)) {
        transaction_hand_over(trans);
    }
}

void register_ended(transaction& trans) {
    contact* binding = holder_of(trans);
    if (!binding)
        return;
    alias& account = alias_of(*binding);
    if (account.state == ALIAS_UNREGISTERING) {
        // No retry: the server forgets the binding by itself, and the user has logged out.
        LOG("\n\t%s unregister timedout\n", account.server.c_str());
        binding_left(*binding);
        group_ui_cmd(group_of(account), "LOGOUT");
    } else {
        registration_failed(*binding, trans.final_status);
    }
    LOG("\n\t%s register timedout\n", account.server.c_str());
    binding->auth_retries = 0;
}

} // namespace quorin
