#include "stack/message.h"

#include "platform/text.h"

namespace quorin {
namespace {

using platform::equals_nocase;
using platform::or_empty;

// The library maps only the compact names of the headers that have a member of their own.
constexpr std::pair<std::string_view, std::string_view> compact_names[] = {
    {"event", "o"}, {"refer-to", "r"}, {"referred-by", "b"}, {"subject", "s"}, {"supported", "k"},
};

std::string_view compact_name(std::string_view name) {
    for (const auto& [full, compact] : compact_names) {
        if (equals_nocase(name, full))
            return compact;
    }
    return name;
}

bool is_type(const osip_content_type_t* given, std::string_view type) {
    return given && equals_nocase(or_empty(given->type), platform::before(type, '/')) &&
           equals_nocase(or_empty(given->subtype), platform::after(type, '/'));
}

std::string_view content_of(const osip_body_t& body) { return {body.body, body.length}; }

sip_message new_message() {
    osip_message_t* message = nullptr;
    osip_message_init(&message);
    message->sip_version = osip_copy("SIP/2.0");
    return sip_message(message);
}

} // namespace

bool is_sip_2_0(const osip_message_t& message) {
    return equals_nocase(or_empty(message.sip_version), "SIP/2.0");
}

std::string_view method_of(const osip_message_t& message) { return or_empty(message.sip_method); }

std::string_view cseq_method(const osip_message_t& message) {
    return or_empty(message.cseq ? message.cseq->method : nullptr);
}

std::string_view cseq_text(const osip_message_t& message) {
    return or_empty(message.cseq ? message.cseq->number : nullptr);
}

int cseq_number(const osip_message_t& message) { return platform::to_int(cseq_text(message)); }

std::string call_id_of(const osip_message_t& message) {
    return message.call_id ? text_with(osip_call_id_to_str, *message.call_id) : "";
}

std::optional<std::string_view> find_header(const osip_message_t& message, std::string_view name) {
    const std::string_view compact = compact_name(name);
    for (const auto& header : items<osip_header_t>(message.headers)) {
        if (equals_nocase(or_empty(header.hname), name) || equals_nocase(or_empty(header.hname), compact))
            return or_empty(header.hvalue);
    }
    return std::nullopt;
}

std::vector<std::string_view> find_header_items(const osip_message_t& message, std::string_view name) {
    const std::string_view compact = compact_name(name);
    std::vector<std::string_view> found;
    for (const auto& header : items<osip_header_t>(message.headers)) {
        if (!equals_nocase(or_empty(header.hname), name) && !equals_nocase(or_empty(header.hname), compact))
            continue;
        for (const std::string_view item : platform::split(or_empty(header.hvalue), ',')) {
            if (!platform::trim(item).empty())
                found.push_back(platform::trim(item));
        }
    }
    return found;
}

std::optional<std::string> alert_info_of(const osip_message_t& message) {
    const auto* first = item_at<osip_call_info_t>(message.alert_infos);
    return first ? std::optional(text_with(osip_call_info_to_str, *first)) : std::nullopt;
}

std::vector<std::string> accepts_of(const osip_message_t& message) {
    std::vector<std::string> types;
    for (const auto& accept : items<osip_accept_t>(message.accepts))
        types.push_back(text_with(osip_accept_to_str, accept));
    return types;
}

bool has_content_type(const osip_message_t& message, std::string_view type) {
    return is_type(message.content_type, type);
}

std::optional<std::string_view> body_of(const osip_message_t& message) {
    const auto* first = item_at<osip_body_t>(message.bodies);
    return first ? std::optional(content_of(*first)) : std::nullopt;
}

std::optional<std::string_view> body_of_type(const osip_message_t& message, std::string_view type) {
    if (has_content_type(message, type))
        return body_of(message);
    if (!message.content_type || !equals_nocase(or_empty(message.content_type->type), "multipart"))
        return std::nullopt;
    for (const auto& part : items<osip_body_t>(message.bodies)) {
        if (is_type(part.content_type, type))
            return content_of(part);
    }
    return std::nullopt;
}

void via_set_received(osip_message_t& request, const sockaddr_in& source) {
    auto* via = item_at<osip_via_t>(request.vias);
    if (!via)
        return;
    const auto named = parse_dotted(or_empty(via->host));
    const bool wants_port = find_param(via->via_params, "rport").has_value();
    if (wants_port)
        set_param(via->via_params, "rport", std::to_string(ntohs(source.sin_port)));
    // One that the sender wrote itself is replaced.
    if (wants_port || !named || named->s_addr != source.sin_addr.s_addr ||
        find_param(via->via_params, "received"))
        set_param(via->via_params, "received", dotted(source.sin_addr));
}

std::optional<host_port> response_destination(const osip_message_t& response) {
    const auto* via = item_at<osip_via_t>(response.vias);
    if (!via)
        return std::nullopt;
    const auto received = find_param(via->via_params, "received");
    const auto rport = find_param(via->via_params, "rport");
    const std::string_view host = received && !received->empty() ? *received : or_empty(via->host);
    const std::string_view port = rport && !rport->empty() ? *rport : or_empty(via->port);
    const int number = port.empty() ? default_sip_port : platform::to_int(port);
    if (host.empty() || number < 1 || number > UINT16_MAX ||
        port.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return host_port{std::string(host), static_cast<uint16_t>(number)};
}

sip_message new_request(std::string_view method, sip_uri target) {
    sip_message request = new_message();
    request->sip_method = osip_copy(method);
    request->req_uri = target.release();
    return request;
}

sip_message new_response(int status, std::string_view reason) {
    sip_message response = new_message();
    response->status_code = status;
    response->reason_phrase = osip_copy(reason);
    return response;
}

sip_message clone(const osip_message_t& message) {
    return clone_with<sip_message>(osip_message_clone, message);
}

sip_challenge clone(const osip_www_authenticate_t& challenge) {
    return clone_with<sip_challenge>(osip_www_authenticate_clone, challenge);
}

sip_credentials clone(const osip_authorization_t& credentials) {
    return clone_with<sip_credentials>(osip_authorization_clone, credentials);
}

bool set_field(osip_message_t& message, int (*setter)(osip_message_t*, const char*), std::string_view value) {
    return setter(&message, one_line(value).c_str()) == 0;
}

void add_header(osip_message_t& message, std::string_view name, std::string_view value) {
    osip_message_set_header(&message, std::string(name).c_str(), one_line(value).c_str());
}

void osip_message_set_body2(osip_message_t& message, std::string_view bytes) {
    osip_message_set_body(&message, bytes.empty() ? "" : bytes.data(), bytes.size());
}

void set_body(osip_message_t& message, std::string_view type, std::string_view bytes) {
    osip_content_type_free(std::exchange(message.content_type, nullptr));
    set_field(message, osip_message_set_content_type, type);
    osip_message_set_body2(message, bytes);
}

} // namespace quorin
