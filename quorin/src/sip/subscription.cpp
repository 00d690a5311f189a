#include "sip/subscription.h"

#include "model/app.h"
#include "platform/text.h"
#include "sip/account_requests.h"
#include "sip/registration.h"
#include "sip/send.h"

namespace quorin {
namespace {

constexpr seconds first_delay{2};
constexpr seconds registration_wait{5};
constexpr seconds failure_step{10};
constexpr int stepped_failures = 29;
constexpr seconds longest_pause{3600};

int alias_subscriber_timer(alias& account);

void subscribe_after(alias& account, milliseconds delay) {
    ktimer_restart(timers_of(account), delay, alias_subscriber_timer, account);
}

int alias_subscriber_timer(alias& account) {
    LOG_CHECKPOINT();
    if (account.state != ALIAS_REGISTERED) {
        LOG("\t\tAlias not registered!\n");
        subscribe_after(account, registration_wait);
    } else if (sip_message request = build_subscribe_msg(account, "message-summary")) {
        account.sub_trans = send_request(phone_of(account), std::move(request));
    } else {
        LOG("\t\tbuild subcriber message error!\n");
    }
    return KTIMER_DONE;
}

alias* subscriber_of(transaction& trans) { return phone_search_alias_by_sub_trans(phone_of(trans), trans); }

} // namespace

void group_subscriber(group& grp) {
    LOG_CHECKPOINT();
    for (alias& account : grp.aliases)
        alias_subscriber(account);
}

void alias_subscriber(alias& account) { subscribe_after(account, first_delay); }

void subscribe_2xx_received(transaction& trans, const osip_message_t& response) {
    alias* account = response.status_code == 200 ? subscriber_of(trans) : nullptr;
    if (!account)
        return;
    const int granted = get_expires_in_response(phone_of(trans), response, account->subscribe_expires);
    account->sub_remote_tag = tag_of(response.to);
    if (granted >= 0)
        account->subscribe_expires = granted > 0 ? granted : account->configured_subscribe_expires;
    account->subscribe_failures = 0;
    subscribe_after(*account, refresh_interval(granted == 0 ? 0 : account->subscribe_expires));
    transaction_hand_over(trans);
}

void subscribe_4xx_received(transaction& trans, const osip_message_t& response) {
    alias* account = subscriber_of(trans);
    if (!account)
        return;
    if (const std::string_view tag = tag_of(response.to); !tag.empty())
        account->sub_remote_tag = tag;
    if (response.status_code == 423) {
        const int minimum = platform::to_int(find_header(response, "min-expires").value_or(""));
        account->subscribe_expires = std::max(account->configured_subscribe_expires, minimum);
    }
}

void subscribe_ended(transaction& trans) {
    alias* account = subscriber_of(trans);
    if (!account)
        return;
    int& failures = account->subscribe_failures;
    if (trans.final_status == 403 || trans.final_status == 405) {
        failures = 0;
        return ktimer_reset(timers_of(trans), alias_subscriber_timer, *account);
    }
    failures = std::min(failures + 1, stepped_failures + 1);
    const milliseconds pause = failures > stepped_failures ? longest_pause : failures * failure_step;
    LOG("\n\tl_timeout=%d\n", static_cast<int>(pause.count()));
    subscribe_after(*account, pause);
}

} // namespace quorin
