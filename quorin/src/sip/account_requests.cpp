#include "sip/account_requests.h"

#include "media/formats.h"
#include "platform/syscfg.h"
#include "platform/text.h"

namespace quorin {
namespace {

constexpr size_t max_message_text = 1023;
constexpr int max_zone_hours = 24;

struct request_kind {
    std::string_view method;
    std::string uri;
    std::string to;
    std::string from;
    std::string from_tag = osip_call_id_new_random();
};

// Empty when there is none.
const std::string& server_of(alias& account) {
    const std::string& server = account.server.empty() ? phone_of(account).server : account.server;
    if (server.empty())
        LOG("\t\tserver not set!\n");
    return server;
}

const std::string& domain_of(const alias& account) {
    return account.domain.empty() ? account.server : account.domain;
}

std::string own_address(contact& binding) { return address_text(binding, domain_of(alias_of(binding))); }

const std::string& get_dial_digits(const alias& account) { return klist_first(account.contacts)->user_id; }

std::string own_uri(alias& account) { return sip_uri_text(get_dial_digits(account), server_of(account)); }

// Everything but the Contact and the kind's own headers.
sip_message start_request(contact& binding, const request_kind& kind) {
    sip_message request = new_request(kind.method, parse_uri(kind.uri));
    request->to = parse_address(kind.to).release();
    request->from = parse_address(kind.from).release();
    if (host_of(request->req_uri).empty() || !request->to || !request->from)
        return nullptr;
    set_tag(*request->from, kind.from_tag);

    if (binding.call_id_number.empty())
        binding.call_id_number = osip_call_id_new_random();
    set_call_id(*request, phone_of(binding), binding.call_id_number);
    set_cseq(*request, ++binding.reg_cseq);
    add_request_headers(*request, phone_of(binding));
    set_route_by_alias(*request, alias_of(binding));
    return request;
}

sip_message start_request_with_contact(contact& binding, const request_kind& kind) {
    sip_message request = start_request(binding, kind);
    if (request)
        set_contact_by_user(*request, phone_of(binding), binding.user_id);
    return request;
}

std::string target_at(std::string_view target, std::string_view host) {
    return sip_uri_text(uri_escape_user(target), host);
}

void add_register_contact(osip_message_t& request, contact& binding) {
    const alias& account = alias_of(binding);
    const bool leaving = account.state == ALIAS_UNREGISTERING;
    if (!leaving && account.requested_expires <= 0)
        return set_contact_by_user(request, phone_of(binding), binding.user_id);

    const std::string expires = std::to_string(leaving ? 0 : account.requested_expires);
    set_contact_by_user(request, phone_of(binding), binding.user_id, ";expires=" + expires);
    if (gi_exp_mode == 0)
        add_header(request, "Expires", expires);
}

} // namespace

sip_message build_register_msg(contact& binding, std::optional<std::string_view> redirect) {
    alias& account = alias_of(binding);
    std::string registrar = server_of(account);
    std::string home = domain_of(account);
    if (redirect) {
        const sip_address address = parse_address(*redirect);
        if (!address) {
            LOG("\t\tcontact error!\n");
            return nullptr;
        }
        registrar = home = host_of(address->url);
    }
    if (gi_reg_mode == 1)
        home = dotted(sdp_c_addr_resolver(phone_of(account), home, &account));

    const std::string own = address_text(binding, home);
    sip_message request = start_request(binding, {"REGISTER", "sip:" + registrar, own, own});
    if (!request)
        return nullptr;
    if (!gi_reg_send_star)
        add_register_contact(*request, binding);
    add_mac_header(*request);
    return request;
}

sip_message build_subscribe_msg(alias& account, std::string_view event) {
    contact& binding = *account.contacts.begin();
    if (account.sub_local_tag.empty())
        account.sub_local_tag = osip_call_id_new_random();
    const std::string own = own_address(binding);
    sip_message request =
        start_request_with_contact(binding, {"SUBSCRIBE", own_uri(account), own, own, account.sub_local_tag});
    if (!request)
        return nullptr;

    if (!account.sub_remote_tag.empty())
        set_tag(*request->to, account.sub_remote_tag);
    const seconds zone = std::chrono::hours(get_timezone());
    add_header(*request, "Date", date_text(platform::wall_time() + zone.count()));
    add_header(*request, "Event", event);
    add_header(*request, "Expires", std::to_string(account.subscribe_expires));
    set_field(*request, osip_message_set_accept, "application/simple-message-summary");
    return request;
}

sip_message build_message_msg(contact& binding, std::string_view target, std::string_view text) {
    alias& account = alias_of(binding);
    sip_message request =
        start_request_with_contact(binding, {"MESSAGE", target_at(target, server_of(account)),
                                             target_at(target, domain_of(account)), own_address(binding)});
    if (request)
        set_body(*request, "text/plain", text.substr(0, max_message_text));
    return request;
}

sip_message build_notify_msg2(contact& binding, std::string_view target, std::string_view event,
                              std::string_view content_type, std::string_view body) {
    const std::string own = own_address(binding);
    sip_message request = start_request_with_contact(
        binding, {"NOTIFY", target_at(target, server_of(alias_of(binding))), own, own});
    if (!request)
        return nullptr;
    add_header(*request, "Event", event);
    if (!body.empty())
        set_body(*request, content_type, body);
    return request;
}

sip_message build_options_msg(alias& account) {
    contact& binding = *account.contacts.begin();
    const std::string own = own_address(binding);
    return start_request_with_contact(binding, {"OPTIONS", own_uri(account), own, own});
}

int get_timezone() {
    const std::string setting = platform::getsyscfg("TZ").value_or("");
    const std::string_view offset = platform::tail(setting, setting.starts_with("GMT") ? 3 : 0);
    const int hours = offset.starts_with('+') || offset.starts_with('-') ? platform::to_int(offset) : 0;
    return hours >= -max_zone_hours && hours <= max_zone_hours ? hours : 0;
}

} // namespace quorin
