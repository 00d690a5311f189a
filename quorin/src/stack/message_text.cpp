#include "platform/text.h"
#include "stack/message.h"

namespace quorin {
namespace {

constexpr size_t rfc2833_event_size = 4;

std::string with_pounds(const std::string& text, const osip_message_t& message) {
    const size_t head_length = std::min(text.find("\r\n\r\n"), text.size());
    std::string head = text.substr(0, head_length);
    restore_pounds(head, message.req_uri);
    for (const osip_from_t* address : {message.from, message.to})
        restore_pounds(head, address ? address->url : nullptr);
    for (const osip_list_t* addresses : {&message.contacts, &message.routes, &message.record_routes}) {
        for (const auto& address : items<osip_from_t>(*addresses))
            restore_pounds(head, address.url);
    }
    return head.append(text, head_length);
}

// The server's proof in an Authentication-Info lets a reader guess the password just as ours does.
bool holds_credentials(std::string_view line) {
    if (platform::starts_with_nocase(line, "proxy-"))
        line = platform::after(line, '-');
    return platform::starts_with_nocase(line, "authorization") ||
           platform::starts_with_nocase(line, "authentication-info");
}

} // namespace

std::string osip_message_to_str_route(osip_message_t& message, bool without_routes) {
    // The library caches the text, even in a clone, and does not notice a change made through a member.
    osip_message_force_update(&message);
    const osip_list_t routes = message.routes;
    if (without_routes)
        osip_list_init(&message.routes);
    char* written = nullptr;
    size_t length = 0;
    const int result = ::osip_message_to_str(&message, &written, &length);
    message.routes = routes;
    if (result != 0)
        return {};

    std::string text(osip_text(written).get(), length);
    return osip_pound_as_alphanum ? with_pounds(text, message) : std::move(text);
}

std::string osip_message_to_str2_route(osip_message_t& message, bool without_routes) {
    const bool is_event = body_of(message).value_or("").size() == rfc2833_event_size;
    return is_event ? osip_message_to_str_route(message, without_routes) : "";
}

std::string loggable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (bool masking = false; !text.empty(); text = platform::after(text, '\n')) {
        const std::string_view line = text.substr(0, platform::before(text, '\n').size() + 1);
        if (masking && (line.starts_with(' ') || line.starts_with('\t')))
            continue;
        masking = holds_credentials(line);
        if (masking)
            shown.append(platform::before(line, ':')).append(": ***\r\n");
        else
            shown.append(line);
    }
    return shown;
}

} // namespace quorin
