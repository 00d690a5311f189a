// The library is given only the start line and the headers. With a body it would fail the whole message for
// a wrong length or a bad multipart, and leak on a part with two types.
#include <algorithm>
#include <array>
#include <charconv>

#include "core/log.h"
#include "platform/text.h"
#include "stack/message.h"

namespace quorin {
namespace {

using platform::after;
using platform::before;
using platform::equals_nocase;
using platform::or_empty;
using platform::tail;
using platform::trim;

constexpr int lowest_status = 100;
constexpr int highest_status = 699;

// The library walks a whole list for each item that it appends: the 30,000 that fit into a datagram would
// hold a telephone up for seconds.
constexpr size_t max_list_items = 4096;
constexpr size_t max_body_parts = 64;
constexpr size_t list_item_size = 100;

// Headers, values and parameters. Each has its mark, so there are no more than this. Every datagram is
// counted, so by a table rather than by four comparisons a byte.
size_t count_list_items(std::string_view text) {
    static constexpr auto is_mark = [] {
        std::array<uint8_t, 256> table{};
        for (const char mark : std::string_view(":,;&"))
            table[static_cast<unsigned char>(mark)] = 1;
        return table;
    }();
    size_t count = 0;
    for (const char c : text)
        count += is_mark[static_cast<unsigned char>(c)];
    return count;
}

// A line may end in CR, LF or both. Both lie below every printable character, so most bytes take one look.
std::string_view take_line(std::string_view& text) {
    const auto ends_line = [](char c) { return c <= '\r' && (c == '\r' || c == '\n'); };
    size_t length = 0;
    while (length < text.size() && !ends_line(text[length]))
        ++length;
    const std::string_view line = text.substr(0, length);
    text = tail(text, length + (text.substr(length).starts_with("\r\n") ? 2 : 1));
    return line;
}

// The next header; empty at the blank line that ends the headers. One with continuation lines is joined in
// `folded`, and the view is of that.
std::string_view take_header(std::string_view& text, std::string& folded) {
    const auto continues = [&text] { return text.starts_with(' ') || text.starts_with('\t'); };
    const std::string_view line = take_line(text);
    if (line.empty() || !continues())
        return line;
    folded.assign(line);
    while (continues())
        folded.append(" ").append(trim(take_line(text)));
    return folded;
}

// Up to the next comma that is not within quotes.
std::string_view take_parameter(std::string_view& text) {
    size_t length = 0;
    for (bool quoted = false; length < text.size() && (quoted || text[length] != ','); ++length)
        quoted = quoted != (text[length] == '"');
    const std::string_view parameter = trim(text.substr(0, length));
    text = tail(text, length + 1);
    return parameter;
}

// Some servers leave the quotes out, and the library then drops the whole challenge.
std::string quoted_challenge(std::string_view challenge) {
    constexpr std::string_view quoted_names[] = {"realm", "domain", "nonce", "opaque", "qop"};
    std::string text(challenge.substr(0, challenge.find_first_of(" \t")));
    challenge.remove_prefix(text.size());
    for (const char* separator = " "; !challenge.empty(); separator = ", ") {
        const std::string_view parameter = take_parameter(challenge);
        const std::string_view name = trim(before(parameter, '='));
        const std::string_view value = trim(after(parameter, '='));
        const auto is_name = [name](std::string_view other) { return equals_nocase(name, other); };
        if (std::ranges::any_of(quoted_names, is_name) && !value.starts_with('"'))
            text.append(separator).append(name).append("=\"").append(value).append("\"");
        else if (!parameter.empty())
            text.append(separator).append(parameter);
    }
    return text;
}

struct message_parts {
    std::string head; // as the library can take it
    std::optional<size_t> content_length;
    bool has_malformed_length = false;
    std::string_view rest;
};

// Digits alone (RFC 3261, section 20.14). One too large for any datagram reads as the largest size.
std::optional<size_t> parse_content_length(std::string_view value) {
    if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    size_t length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    return error == std::errc::result_out_of_range ? SIZE_MAX : length;
}

void take_content_length(message_parts& parts, std::string_view value) {
    const auto length = parse_content_length(value);
    parts.has_malformed_length =
        parts.has_malformed_length || !length || (parts.content_length && parts.content_length != length);
    parts.content_length = length;
}

message_parts split_message(std::string_view text) {
    message_parts parts;
    text = tail(text, text.find_first_not_of("\r\n"));
    parts.head.reserve(text.size() + 2);
    parts.head.append(take_line(text)).append("\r\n");
    std::string folded;
    for (std::string_view header; !(header = take_header(text, folded)).empty();) {
        const std::string_view name = trim(before(header, ':'));
        const std::string_view value = trim(after(header, ':'));
        if (equals_nocase(name, "content-length") || equals_nocase(name, "l"))
            take_content_length(parts, value);
        else if (equals_nocase(name, "alert-info") && value.find('<') == std::string_view::npos)
            parts.head.append("Alert-Info: <").append(value).append(">\r\n"); // or the library drops it
        else if (equals_nocase(name, "www-authenticate") || equals_nocase(name, "proxy-authenticate"))
            parts.head.append(name).append(": ").append(quoted_challenge(value)).append("\r\n");
        else
            parts.head.append(header).append("\r\n");
    }
    parts.head.append("\r\n");
    parts.rest = text;
    return parts;
}

sip_message parse_head(const std::string& head) {
    [[maybe_unused]] static const int tables_built = parser_init();
    osip_message_t* made = nullptr;
    osip_message_init(&made);
    sip_message message(made);
    const bool is_safe = head.find('\0') == std::string::npos && count_list_items(head) <= max_list_items;
    if (is_safe && ::osip_message_parse(made, head.c_str(), head.size()) == 0)
        return message;

    if (made->sip_version)
        trace("%s %d: error in msg_header_parse().\n", __FILE__, __LINE__);
    else
        trace("%s %d: Could not parse start line of message.\n", __FILE__, __LINE__);
    return nullptr;
}

// The library's matchers read through the value of a tag or a branch without looking.
bool lacks_value(const osip_list_t& params, std::string_view name) {
    const auto value = find_param(params, name);
    return value && value->empty();
}

bool is_usable(const osip_from_t* address) {
    return address && address->url && !lacks_value(address->gen_params, "tag");
}

bool is_usable(const osip_message_t& message) {
    for (const auto& via : items<osip_via_t>(message.vias)) {
        if (or_empty(via.host).empty() || lacks_value(via.via_params, "branch"))
            return false;
    }
    const bool has_start =
        message.sip_method ? message.req_uri != nullptr
                           : message.status_code >= lowest_status && message.status_code <= highest_status;
    return has_start && message.vias.nb_elt > 0 && is_usable(message.from) && is_usable(message.to) &&
           message.call_id && message.call_id->number && !cseq_text(message).empty() &&
           !cseq_method(message).empty();
}

struct body_part {
    std::string_view type; // of a part of a multipart body; empty for an untyped part and any other body
    std::string_view content;
};

// The contents of the parts (RFC 2046), each with its type; none when the closing boundary is missing.
std::vector<body_part> split_multipart(std::string_view body, std::string_view boundary) {
    const std::string delimiter = "\n--" + std::string(boundary);
    std::vector<body_part> contents;
    const size_t start = body.find(std::string_view(delimiter).substr(1));
    if (boundary.empty() || start == std::string_view::npos)
        return {};
    body.remove_prefix(start + delimiter.size() - 1);

    while (!body.starts_with("--")) {
        const size_t end = body.find(delimiter);
        if (end == std::string_view::npos)
            return {};
        std::string_view part = body.substr(0, end);
        body.remove_prefix(end + delimiter.size());
        if (part.ends_with('\r'))
            part.remove_suffix(1);
        take_line(part); // the rest of the boundary's line
        std::string_view type;
        for (std::string_view header; !(header = take_line(part)).empty();) {
            const std::string_view name = trim(before(header, ':'));
            if (equals_nocase(name, "content-type") || equals_nocase(name, "c"))
                type = trim(after(header, ':'));
        }
        contents.push_back({type, part});
        if (contents.size() > max_body_parts)
            return {};
    }
    return contents;
}

std::vector<body_part> bodies_in(const message_parts& parts, const osip_content_type_t& type) {
    const size_t length = parts.content_length.value_or(parts.rest.size());
    if (parts.has_malformed_length || length > parts.rest.size())
        return {};
    const std::string_view body = parts.rest.substr(0, length);
    if (!equals_nocase(or_empty(type.type), "multipart"))
        return {{{}, body}};
    const std::string_view boundary = find_param(type.gen_params, "boundary").value_or("");
    return split_multipart(body, boundary.starts_with('"') ? before(boundary.substr(1), '"') : boundary);
}

void attach_bodies(osip_message_t& message, const message_parts& parts) {
    if (parts.rest.empty() || parts.content_length == 0 || !message.content_type)
        return;
    const auto bodies = bodies_in(parts, *message.content_type);
    if (bodies.empty())
        trace("%s %d: error in msg_osip_body_parse().\n", __FILE__, __LINE__);
    for (const auto& [type, content] : bodies) {
        osip_message_set_body2(message, content);
        auto* added = item_at<osip_body_t>(message.bodies, message.bodies.nb_elt - 1);
        if (!type.empty() && added && osip_content_type_init(&added->content_type) == 0 &&
            osip_content_type_parse(added->content_type, one_line(type).c_str()) != 0)
            osip_content_type_free(std::exchange(added->content_type, nullptr));
    }
}

sip_message parse_parts(const message_parts& parts) {
    sip_message message = parse_head(parts.head);
    if (!message || !is_usable(*message))
        return nullptr;
    attach_bodies(*message, parts);
    return message;
}

} // namespace

sip_message osip_message_parse(std::string_view text) { return osip_message_parse2(before(text, '\0')); }

sip_message osip_message_parse2(std::string_view bytes) { return parse_parts(split_message(bytes)); }

received_message osip_datagram_parse(std::string_view datagram) {
    const std::string_view text = before(datagram, '\0');
    const message_parts parts = split_message(text);
    const size_t body_bytes = datagram.size() - (text.size() - parts.rest.size());
    const content_length_fit fit = parts.has_malformed_length ? content_length_fit::malformed
                                   : parts.content_length.value_or(0) > body_bytes
                                       ? content_length_fit::beyond_datagram
                                       : content_length_fit::sound;
    return {parse_parts(parts), fit};
}

size_t parsed_size(std::string_view text) { return text.size() + count_list_items(text) * list_item_size; }

int sipfrag_status(std::string_view body) {
    const sip_message fragment = parse_head(split_message(body).head);
    return fragment ? fragment->status_code : 0;
}

} // namespace quorin
