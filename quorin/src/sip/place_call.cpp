#include "sip/place_call.h"

#include "media/call_sdp.h"
#include "model/line_calls.h"
#include "model/ui.h"
#include "platform/text.h"
#include "sip/call_details.h"
#include "sip/call_senders.h"
#include "sip/ct_session.h"
#include "sip/digest.h"
#include "sip/respond.h"
#include "sip/send.h"

namespace quorin {
namespace {

constexpr int max_invite_retries = 5;
constexpr int max_redirects = 5;

bool failed(const char* reason) {
    LOG("\t\t%s\n", reason);
    return false;
}

// The library also takes "tel:555" and "host:5062", as URIs without a host.
sip_address parse_sip_address(std::string_view text) {
    sip_address address = parse_address(text);
    return address && !host_of(address->url).empty() ? std::move(address) : nullptr;
}

// In "sip:555" the library takes the number for the host.
sip_address with_user(sip_address address, std::string_view server) {
    if (!address || !user_of(address.get()).empty())
        return address;
    LOG("\t\tno host\n");
    const std::string_view number = host_of(address->url);
    return parse_sip_address(sip_uri_text(number, server.empty() ? number : server));
}

contact* choose_binding(const group& grp, std::string& number) {
    const int index = take_line_prefix(number);
    const bool chooses = gi_p2p != P2P_WITHOUT_SERVER;
    if (chooses && gi_mul_svr) {
        const alias* account = get_alias_by_id(grp, index);
        return account && account->state == ALIAS_REGISTERED ? klist_first(account->contacts) : nullptr;
    }
    const alias* account = get_registered_alias(grp);
    if (!account)
        return nullptr;
    return chooses && gi_mul_num ? alias_get_contact_by_id(*account, index) : klist_first(account->contacts);
}

bool send_invite(call& c, sip_message invite) {
    transaction* sent = send_request(phone_of(c), std::move(invite));
    if (!sent)
        return false;
    sent->sent_for = c.binding;
    c.invite_trans.reset(sent);
    c.dialog.reset();
    c.remote_sdp.reset();
    return true;
}

bool invite_target(call& c, const osip_to_t& target) {
    sip_message invite = build_invite_msg(c, *target.url);
    if (!invite)
        return failed("build invite message error!");
    get_vos_key(*invite, c);
    if (!phone_open_media(c))
        return failed("open media error!");
    if (gi_invite_non_sdp) {
        c.local_sdp = call_is_current(c) ? line_create_sdp(line_of(c)) : line_create_sdp_with_call(c);
        if (!set_sdp_body(*invite, c.local_sdp))
            return failed("create local sdp error!");
    }
    return send_invite(c, std::move(invite));
}

// The credentials are for the account's proxy, so that is where the INVITE goes now.
sip_message build_repeated_invite(call& c, const osip_message_t& challenged) {
    const std::string& proxy = c.account->proxy;
    const sip_uri target = proxy.empty()
                               ? clone(*challenged.to->url)
                               : parse_uri(sip_uri_text(uri_escape_user(user_of(challenged.to)), proxy));
    return target ? build_invite_msg(c, *target, &challenged) : nullptr;
}

void add_credentials(osip_message_t& invite, call& c, const osip_message_t& response) {
    if (const auto* challenge = item_at<osip_www_authenticate_t>(response.proxy_authenticates))
        add_proxy_auth(invite, *c.binding, challenge, &c);
    else if (const auto* other = item_at<osip_www_authenticate_t>(response.www_authenticates))
        add_www_auth(invite, *c.binding, other, &c);
}

} // namespace

invite_result phone_invite(line& ln, std::string& number) {
    gi_set_ptime = gi_ptime;
    const bool anonymous = number.starts_with('_');
    number.erase(0, anonymous ? 1 : 0);
    contact* binding = choose_binding(group_of(ln), number);
    if (!binding) {
        LOG("\t\tAlias not found!\n");
        return INVITE_NO_ACCOUNT;
    }
    const sip_address target = parse_dialled(number, alias_of(*binding));
    if (!target)
        return INVITE_FAILED;

    line_make_current(call_create(ln, *binding));
    call& c = *ln.current_call;
    c.anonymous = anonymous;
    c.refer_target = number;
    if (invite_target(c, *target))
        return INVITE_SENT;
    phone_drop_call(c);
    return INVITE_FAILED;
}

bool phone_transfer_invite(call& first, std::string_view refer_to) {
    const std::string& server = phone_of(first).server;
    const sip_address target =
        with_user(parse_sip_address(refer_to), server.empty() ? first.account->proxy : server);
    if (!target)
        return false;
    auto second = call_create(line_of(first), *first.binding);
    phone_disable_media(first);
    if (!invite_target(*second, *target)) {
        phone_restore_media(first);
        return false;
    }
    ct_session_begin_as_transferee(first, std::move(second));
    return true;
}

bool phone_redirect(call& c, const osip_message_t& response) {
    const auto* moved_to = item_at<osip_contact_t>(response.contacts);
    if (!moved_to || !moved_to->url || c.redirects >= max_redirects)
        return false;
    const sip_address target = with_user(parse_sip_address(to_text(*moved_to)), c.account->proxy);
    ++c.redirects;
    c.invite_retries = 0;
    c.early_media = false;
    c.authorization.reset();
    c.proxy_authorization.reset();
    gi_set_ptime = gi_ptime;
    line_ui_cmd(line_of(c), "T_OB_DTMF 0"); // to the user interface it is a new call
    return target && invite_target(c, *target);
}

bool phone_authenticate(call& c, const transaction& challenged, const osip_message_t& response) {
    if (c.invite_retries >= max_invite_retries)
        return false;
    ++c.invite_retries;
    const bool is_reinvite = c.reinvite_trans == &challenged;
    sip_message invite = is_reinvite ? build_reinvite_msg(c) : build_repeated_invite(c, challenged.request());
    if (!invite)
        return failed("build invite msg error!");
    if (const auto offer = body_of(challenged.request()))
        set_body(*invite, "application/sdp", *offer);
    add_credentials(*invite, c, response);
    return is_reinvite ? send_reinvite(c, std::move(invite)) : send_invite(c, std::move(invite));
}

sip_address parse_dialled(std::string_view number, const alias& account) {
    number = platform::trim(number);
    sip_address address = parse_sip_address(number);
    if (!address)
        address = parse_sip_address(std::string("sip:").append(number));
    address = with_user(std::move(address), account.proxy);
    if (!address)
        LOG("\t\tcontact error!\n");
    return address;
}

int take_line_prefix(std::string& number) {
    if ((!gi_mul_svr && !gi_mul_num) || !number.starts_with('#'))
        return 0;
    const int index = number[1] - '1';
    number.erase(0, 2);
    return index;
}

} // namespace quorin
