#include "sip/call_requests.h"

#include <climits>

#include "platform/text.h"
#include "sip/digest.h"
#include "stack/dialog.h"

namespace quorin {
namespace {

using platform::format;

constexpr size_t max_remote_party_id = 127;

// The peer can set a dialog's counter to anything.
int advance(int& cseq) { return cseq = cseq == INT_MAX ? 1 : cseq + 1; }

sip_uri without_parameters(const osip_uri_t& uri) {
    sip_uri bare = clone(uri);
    if (bare) {
        osip_uri_param_freelist(&bare->url_params);
        osip_uri_header_freelist(&bare->url_headers);
    }
    return bare;
}

void add_remote_party_id(osip_message_t& invite, const line& ln, contact& binding) {
    if (ln.rpid_name.empty())
        return;
    const std::string party = quoted_name(ln.rpid_name) + "<" +
                              sip_uri_text(binding.user_id, alias_of(binding).domain) +
                              ">;party=calling;screen=no;privacy=off";
    add_header(invite, "Remote-Party-ID", platform::cut(party, max_remote_party_id));
}

// An INVITE.

// Of the target only the user, the host and the port remain.
void make_request_uri(osip_uri_t& uri) {
    const osip_text scheme(std::exchange(uri.scheme, osip_copy("sip")));
    const osip_text password(std::exchange(uri.password, nullptr));
    if (!uri.port)
        uri.port = osip_copy(std::to_string(default_sip_port));
    add_param(uri.url_params, "transport", "udp");
}

std::string caller_address(const call& c, const char* port) {
    const contact& binding = *c.binding;
    const std::string& domain = c.account->domain;
    if (c.anonymous)
        return "Anonymous <" + sip_uri_text(gi_pmode == 1 ? binding.user_id : "anonymous", domain) + ">";
    return address_text(binding, format("%s:%s;user=phone", domain.c_str(), port));
}

void identify_new_invite(osip_message_t& invite, call& c, const osip_uri_t& target) {
    if (set_field(invite, osip_message_set_from, caller_address(c, invite.req_uri->port)))
        set_tag(*invite.from, osip_call_id_new_random());
    set_call_id(invite, phone_of(c), osip_call_id_new_random());
    if (const auto replaces = find_param(target.url_headers, "replaces"))
        add_header(invite, "Replaces", *replaces);
}

void identify_repeated_invite(osip_message_t& invite, call& c, const osip_message_t& challenged) {
    invite.from = clone(*challenged.from).release();
    osip_call_id_clone(challenged.call_id, &invite.call_id);
    if (const auto replaces = find_header(challenged, "replaces"))
        add_header(invite, "Replaces", *replaces);
    // A re-INVITE of another call may have set the binding's counter back.
    c.binding->invite_cseq = std::max(c.binding->invite_cseq, cseq_number(challenged));
}

// A request within a dialog.

int next_cseq(dialog_leg leg) {
    const int of_binding = advance(leg.binding.invite_cseq);
    if (leg.dialog.local_cseq == no_local_cseq)
        return leg.dialog.local_cseq = of_binding;
    return advance(leg.dialog.local_cseq);
}

// With --ignore_contact the requests that end or confirm a call go through the account's proxy.
void request_fill_request_uri_from_dialog(osip_message_t& request, dialog_leg leg) {
    const osip_uri_t& target = dialog_target(leg.dialog);
    const std::string_view method = method_of(request);
    sip_uri uri =
        gi_ignore_contact && (method == "ACK" || method == "BYE")
            ? parse_uri(sip_uri_text(uri_escape_user(user_of(&target)), alias_of(leg.binding).proxy))
            : clone(target);
    request.req_uri = uri.release();
}

// The library keeps the route set of both sides in the order of sending.
void request_fill_route_from_dialog(osip_message_t& request, dialog_leg leg) {
    addresses_copy(leg.dialog.route_set, request.routes);
    set_route_by_alias(request, alias_of(leg.binding));
}

sip_message dialog_request(dialog_leg leg, std::string_view method, int cseq) {
    sip_message request = new_request(method, nullptr);
    request_fill_request_uri_from_dialog(*request, leg);
    request->to = clone(*leg.dialog.remote_uri).release();
    request->from = clone(*leg.dialog.local_uri).release();
    if (!request->req_uri || !request->to || !request->from ||
        !set_field(*request, osip_message_set_call_id, leg.dialog.call_id)) {
        LOG("\t\tclone uri error!\n");
        return nullptr;
    }
    set_cseq(*request, cseq);
    request_fill_route_from_dialog(*request, leg);
    add_request_headers(*request, phone_of(leg.binding));
    return request;
}

// Its Contact names the user by which the peer knows us in this dialog.
sip_message dialog_request_with_contact(dialog_leg leg, std::string_view method) {
    sip_message request = dialog_request(leg, method, next_cseq(leg));
    if (request)
        set_contact_by_user(*request, phone_of(leg.binding), uri_escape_user(user_of(request->from)));
    return request;
}

void remove_vias(osip_message_t& message) {
    osip_list_special_free(&message.vias, [](void* via) { osip_via_free(static_cast<osip_via_t*>(via)); });
}

// The same request line, parties and route as another request.
sip_message request_like(const osip_message_t& model, std::string_view method, int cseq, const phone& ph) {
    sip_message request = new_request(method, clone(*model.req_uri));
    request->to = clone(*model.to).release();
    request->from = clone(*model.from).release();
    osip_call_id_clone(model.call_id, &request->call_id);
    set_cseq(*request, cseq);
    addresses_copy(model.routes, request->routes);
    add_request_headers(*request, ph);
    return request;
}

bool readdress_refer(osip_message_t& refer, dialog_leg leg, std::string_view server) {
    const std::string& domain = phone_of(leg.binding).domain;
    sip_uri uri = parse_uri(std::string("sip:").append(server));
    sip_address to = parse_address(std::string("sip:").append(domain.empty() ? server : domain));
    if (!uri || !to)
        return false;
    if (leg.dialog.remote_tag)
        set_tag(*to, leg.dialog.remote_tag);
    uri.reset(std::exchange(refer.req_uri, uri.release()));
    to.reset(std::exchange(refer.to, to.release()));
    return true;
}

} // namespace

sip_message build_invite_msg(call& c, const osip_uri_t& target, const osip_message_t* challenged) {
    sip_message invite = new_request("INVITE", without_parameters(target));
    if (!invite->req_uri || !set_field(*invite, osip_message_set_to, "<" + to_text(*invite->req_uri) + ">"))
        return nullptr;
    make_request_uri(*invite->req_uri);

    if (challenged)
        identify_repeated_invite(*invite, c, *challenged);
    else
        identify_new_invite(*invite, c, target);
    set_cseq(*invite, advance(c.binding->invite_cseq));
    add_request_headers(*invite, phone_of(c), via_rport::with);
    add_remote_party_id(*invite, line_of(c), *c.binding);
    set_contact_by_user(*invite, phone_of(c), c.binding->user_id);
    add_header(*invite, "Allow", allowed_methods);
    set_route_by_alias(*invite, *c.account);
    add_mac_header(*invite);
    return invite->from && invite->call_id ? std::move(invite) : nullptr;
}

sip_message build_cancel_msg(const osip_message_t& invite, const phone& ph) {
    sip_message cancel = request_like(invite, "CANCEL", cseq_number(invite), ph);
    remove_vias(*cancel);
    vias_copy(invite, *cancel);
    return cancel;
}

sip_message build_reinvite_msg(call& c) {
    sip_message invite = dialog_request(leg_of(c), "INVITE", next_cseq(leg_of(c)));
    if (!invite)
        return nullptr;
    c.binding->invite_cseq = c.dialog->local_cseq;
    if (!find_param(invite->req_uri->url_params, "transport"))
        add_param(invite->req_uri->url_params, "transport", "udp");
    add_remote_party_id(*invite, line_of(c), *c.binding);
    // No blank after the ";": peers copy this URI into their request lines.
    add_header(*invite, "Contact",
               "<" + sip_uri_text(c.binding->user_id, phone_of(c).client) + ";transport=udp>");
    add_mac_header(*invite);
    return invite;
}

sip_message build_bye_msg(dialog_leg leg) { return dialog_request_with_contact(leg, "BYE"); }

sip_message build_info_msg(dialog_leg leg) {
    sip_message info = dialog_request(leg, "INFO", next_cseq(leg));
    if (info)
        set_contact_by_user(*info, phone_of(leg.binding), leg.binding.user_id);
    return info;
}

sip_message build_notify_msg(dialog_leg leg, std::string_view event, std::string_view state,
                             std::string_view sipfrag) {
    sip_message notify = dialog_request_with_contact(leg, "NOTIFY");
    if (!notify)
        return nullptr;
    add_header(*notify, "Event", event);
    add_header(*notify, "Subscription-State", state);
    if (!sipfrag.empty())
        set_body(*notify, "message/sipfrag", sipfrag);
    return notify;
}

sip_message build_refer_msg(dialog_leg leg, const osip_to_t& refer_to, std::string_view request_target) {
    sip_message refer = dialog_request_with_contact(leg, "REFER");
    if (!refer || (!request_target.empty() && !readdress_refer(*refer, leg, request_target)))
        return nullptr;
    add_header(*refer, "Refer-to", to_text(refer_to));
    add_header(*refer, "Referred-by", to_text(*refer->from->url));
    return refer;
}

sip_message build_ack_msg(dialog_leg leg, int cseq, const osip_message_t* response) {
    sip_message ack = dialog_request(leg, "ACK", cseq);
    if (ack && response) {
        remove_vias(*ack);
        vias_copy(*response, *ack);
    }
    return ack;
}

sip_message build_bye_msg_with_auth(const osip_message_t& bye, const osip_message_t& response,
                                    contact& binding) {
    int cseq = cseq_number(bye);
    sip_message again = request_like(bye, "BYE", advance(cseq), phone_of(binding));
    addresses_copy(bye.contacts, again->contacts);
    const auto* proxy_challenge = item_at<osip_www_authenticate_t>(response.proxy_authenticates);
    if (proxy_challenge
            ? add_proxy_auth2(*again, binding, proxy_challenge)
            : add_www_auth2(*again, binding, item_at<osip_www_authenticate_t>(response.www_authenticates)))
        return again;
    LOG("\t\tadd %s auth error!\n", proxy_challenge ? "proxy" : "www");
    return nullptr;
}

} // namespace quorin
