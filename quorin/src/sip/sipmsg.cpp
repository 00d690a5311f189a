#include "sip/sipmsg.h"

#include <algorithm>
#include <ctime>

#include "platform/random.h"
#include "platform/syscfg.h"
#include "platform/text.h"

namespace quorin {
namespace {

using platform::format;
using platform::replace_all;

constexpr std::pair<int, std::string_view> g_reason_map[] = {
    {100, "Trying"},
    {180, "Ringing"},
    {183, "Ringing"},
    {200, "OK"},
    {202, "Accepted"},
    {302, "Moved Temporarily"},
    {400, "Bad Request"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {408, "Request Timeout"},
    {415, "Unsupported Media Type"},
    {420, "Bad Extension"},
    {480, "Temporarily Unavailable"},
    {481, "Call/Transaction Does Not Exist"},
    {482, "Loop Detected"},
    {486, "Busy Here"},
    {487, "Request Terminated"},
    {505, "Version Not Supported"},
    {606, "Not Acceptable"},
};

bool add_route(osip_message_t& message, const std::string& text, int position) {
    sip_address route = parse_address(text);
    return route && osip_list_add(&message.routes, route.release(), position) >= 0;
}

bool set_route_by_user(osip_message_t& message, const phone& ph, std::string_view user) {
    const alias* account = phone_search_alias_by_user(ph, user);
    if (!account || account->s_outbound_proxy.empty())
        return false;
    LOG("\n\tls_user_name:%s\n", std::string(user).c_str());
    return set_route_by_alias(message, *account);
}

// RFC 3261, section 12.2.1.1: the first hop takes the place of the target, which becomes the last Route.
bool follow_strict_route(osip_message_t& request, osip_route_t& first) {
    if (!add_route(request, "<" + to_text(*request.req_uri) + ">", -1)) {
        LOG("\t\tset route error!\n");
        return false;
    }
    std::swap(request.req_uri, first.url);
    osip_list_remove(&request.routes, 0);
    osip_route_free(&first);
    return true;
}

// As it is dialled on a keypad, or with dots.
bool is_ipaddr(std::string_view user) {
    return std::ranges::count_if(user, [](char c) { return c == '.' || c == '*'; }) == 3;
}

std::optional<host_port> destination_at(std::string host, const osip_uri_t* uri) {
    const int port = port_of(uri).empty() ? default_sip_port : platform::to_int(port_of(uri));
    if (host.empty() || port < 1 || port > UINT16_MAX)
        return std::nullopt;
    return host_port{std::move(host), static_cast<uint16_t>(port)};
}

sip_message response_to(const osip_message_t& request, const phone& ph, int status) {
    sip_message response = new_response(status, get_reason(status));
    response->to = clone(*request.to).release();
    response->from = clone(*request.from).release();
    osip_call_id_clone(request.call_id, &response->call_id);
    osip_cseq_clone(request.cseq, &response->cseq);
    vias_copy(request, *response);
    record_routes_copy(request, *response);
    add_user_agent(*response, ph);
    return response->to && response->from ? std::move(response) : nullptr;
}

} // namespace

std::string_view get_reason(int status) {
    for (const auto& [code, reason] : g_reason_map) {
        if (code == status)
            return reason;
    }
    return "Unknown";
}

std::string osip_call_id_new_random() { return std::to_string(platform::random_u32()); }

std::string quoted_name(std::string_view name) {
    return '"' + replace_all(replace_all(name, "\\", "\\\\"), "\"", "\\\"") + '"';
}

std::string sip_uri_text(std::string_view user, std::string_view host) {
    return std::string("sip:").append(user).append("@").append(host);
}

std::string address_text(const contact& binding, std::string_view host) {
    const std::string uri = sip_uri_text(binding.user_id, host);
    return binding.display_name.empty() ? uri : quoted_name(binding.display_name) + " <" + uri + ">";
}

void add_request_headers(osip_message_t& request, const phone& ph, via_rport rport) {
    add_header(request, "Max-Forwards", std::to_string(ph.max_forwards));
    set_field(request, osip_message_set_via,
              format("SIP/2.0/UDP %s%s;branch=z9hG4bK%u", ph.client.c_str(),
                     rport == via_rport::with ? ";rport" : "", platform::random_u32()));
    add_user_agent(request, ph);
}

void add_user_agent(osip_message_t& message, const phone& ph) {
    add_header(message, "User-Agent", ph.user_agent.value_or("KUV SIP"));
}

void set_call_id(osip_message_t& request, const phone& ph, std::string_view number) {
    set_field(request, osip_message_set_call_id, std::string(number) + "@" + ph.client);
}

void set_cseq(osip_message_t& request, int number) {
    set_field(request, osip_message_set_cseq, format("%d %s", number, request.sip_method));
}

void add_mac_header(osip_message_t& request) {
    if (gi_fast_crypt)
        add_header(request, "MAC", platform::getsyscfg("MAC0%-").value_or(""));
}

void set_contact_by_user(osip_message_t& message, const phone& ph, std::string_view user,
                         std::string_view parameters) {
    set_field(message, osip_message_set_contact,
              ("<" + sip_uri_text(user, ph.client) + ">").append(parameters));
}

void set_contact_by_alias(osip_message_t& message, alias& account) {
    const contact& binding = account.current_binding ? *account.current_binding : *account.contacts.begin();
    set_contact_by_user(message, phone_of(account), binding.user_id);
}

void set_contact(osip_message_t& message, const group& grp) {
    set_contact_by_alias(message, *grp.aliases.begin());
}

bool set_route_by_alias(osip_message_t& message, const alias& account) {
    if (account.s_outbound_proxy.empty()) {
        LOG("\t\tapst_alias->s_outbound_proxy is NULL\n");
        return false;
    }
    return add_route(message, "<sip:" + account.s_outbound_proxy + ";lr>", 0);
}

bool set_route(osip_message_t& message, const phone& ph, const osip_message_t* request) {
    return set_route_by_user(message, ph, user_of(message.from)) ||
           (request && set_route_by_user(message, ph, user_of(request->req_uri)));
}

std::optional<host_port> sipmsg_get_destination(osip_message_t& request) {
    if (!request.req_uri)
        return std::nullopt;
    if (auto* first = item_at<osip_route_t>(request.routes); first && first->url) {
        if (find_param(first->url->url_params, "lr"))
            return destination_at(std::string(host_of(first->url)), first->url);
        if (!follow_strict_route(request, *first))
            return std::nullopt;
    }
    const osip_uri_t* target = request.req_uri;
    if (gi_p2p != P2P_OFF && is_ipaddr(user_of(target)))
        return destination_at(replace_all(user_of(target), "*", "."), target);
    return destination_at(std::string(host_of(target)), target);
}

sip_message build_response_msg(const osip_message_t& request, const phone& ph, int status) {
    sip_message response = response_to(request, ph, status);
    if (response && !set_route(*response, ph, &request))
        LOG("\t\tset route fail!\n");
    return response;
}

sip_message build_3xx_msg(const osip_message_t& request, alias& account, int status) {
    sip_message response = response_to(request, phone_of(account), status);
    if (!response)
        return nullptr;
    set_field(*response, osip_message_set_contact,
              "<" + sip_uri_text(account.forward_number, account.server) + ">");
    set_route_by_alias(*response, account);
    return response;
}

void vias_copy(const osip_message_t& from, osip_message_t& to) {
    for (const auto& via : items<osip_via_t>(from.vias)) {
        if (osip_via_t* copy = nullptr; osip_via_clone(&via, &copy) == 0)
            osip_list_add(&to.vias, copy, -1);
    }
}

void record_routes_copy(const osip_message_t& from, osip_message_t& to) {
    addresses_copy(from.record_routes, to.record_routes);
}

void addresses_copy(const osip_list_t& from, osip_list_t& to) {
    for (const auto& address : items<osip_from_t>(from)) {
        if (sip_address copy = clone(address))
            osip_list_add(&to, copy.release(), -1);
    }
}

contact* get_contact_from_msg(const osip_message_t& message, const alias& account) {
    return alias_get_contact_by_user(account, user_of(message.from));
}

std::string date_text(int64_t time) {
    const auto moment = static_cast<time_t>(time);
    tm parts{};
    gmtime_r(&moment, &parts);
    std::string text(sizeof "Www,  dd  Mmm  yyyy  hh:mm:ss GMT", '\0');
    text.resize(strftime(text.data(), text.size(), "%a,  %d  %b  %Y  %H:%M:%S GMT", &parts));
    return text;
}

} // namespace quorin
