/*
 * Parses, copies, writes and edits SIP URIs and addresses by way of the osip library. Text on its
 * way to the parser first loses its control characters in one_line, and text that the library has
 * written passes through restore_pounds, which depends on the osip_pound_as_alphanum setting. The
 * readers accept a null pointer and return views into the library's strings instead of copies.
 * Lookups and changes of parameters share param_named, so they agree on which one a name means.
 */
#include "stack/uri.h"

#include <algorithm>

#include "platform/text.h"

namespace quorin {
namespace {

using platform::or_empty;

bool is_control(char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; }

// When a name occurs twice, the first one counts.
osip_uri_param_t* param_named(const osip_list_t& params, std::string_view name) {
    for (auto& param : items<osip_uri_param_t>(params)) {
        if (platform::equals_nocase(or_empty(param.gname), name))
            return &param;
    }
    return nullptr;
}

template <typename Owner, typename T>
Owner parse_with(int (*init)(T**), int (*parse)(T*, const char*), std::string_view text) {
    // The result takes ownership before the parse, so a half-filled object is freed when the text
    // turns out to be wrong.
    T* made = nullptr;
    init(&made);
    Owner result(made);
    return parse(made, one_line(text).c_str()) == 0 ? std::move(result) : nullptr;
}

} // namespace

// Passing false leaves the setting as it is; nothing here turns it off again.
void set_osip_pound_as_alphanum(bool on) { osip_pound_as_alphanum = osip_pound_as_alphanum || on; }

bool osip_is_alphanum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c == '#' && osip_pound_as_alphanum);
}

std::string uri_escape(std::string_view text, std::string_view allowed) {
    std::string escaped;
    // The cast keeps bytes above 0x7F from being widened as negative numbers: 0xE9 becomes "%E9",
    // not "%FFFFFFE9".
    for (const char c : text) {
        if (osip_is_alphanum(c) || allowed.find(c) != std::string_view::npos)
            escaped += c;
        else
            escaped += platform::format("%%%02X", static_cast<unsigned char>(c));
    }
    return escaped;
}

// '%' is not among the allowed characters, so text that is already escaped gets escaped again:
// "%40" becomes "%2540".
std::string uri_escape_user(std::string_view user) { return uri_escape(user, "-_.!~*'()&=+$,"); }

std::string one_line(std::string_view text) {
    std::string line(text);
    std::ranges::replace_if(line, is_control, ' ');
    return line;
}

sip_uri parse_uri(std::string_view text) { return parse_with<sip_uri>(osip_uri_init, osip_uri_parse, text); }

sip_address parse_address(std::string_view text) {
    auto address = parse_with<sip_address>(osip_from_init, osip_from_parse, text);
    return address && address->url ? std::move(address) : nullptr;
}

sip_uri clone(const osip_uri_t& uri) { return clone_with<sip_uri>(osip_uri_clone, uri); }
sip_address clone(const osip_from_t& address) { return clone_with<sip_address>(osip_from_clone, address); }

std::string to_text(const osip_uri_t& uri) {
    std::string text = text_with(osip_uri_to_str, uri);
    restore_pounds(text, &uri);
    return text;
}

std::string to_text(const osip_from_t& address) {
    std::string text = text_with(osip_from_to_str, address);
    restore_pounds(text, address.url);
    return text;
}

// Only within the URI: a "%23" in a tag or a Call-ID must stay what it is.
void restore_pounds(std::string& text, const osip_uri_t* uri) {
    if (!osip_pound_as_alphanum || !uri || !uri->host)
        return;
    // Writing the URI by itself shows which stretch of the text belongs to it. With the setting
    // on, "<sip:a%23@h>;tag=x%23y" becomes "<sip:a#@h>;tag=x%23y".
    const std::string escaped = text_with(osip_uri_to_str, *uri);
    text = platform::replace_all(text, escaped, platform::replace_all(escaped, "%23", "#"));
}

std::string_view user_of(const osip_uri_t* uri) { return or_empty(uri ? uri->username : nullptr); }
std::string_view host_of(const osip_uri_t* uri) { return or_empty(uri ? uri->host : nullptr); }
std::string_view port_of(const osip_uri_t* uri) { return or_empty(uri ? uri->port : nullptr); }

std::string_view user_of(const osip_from_t* address) { return user_of(address ? address->url : nullptr); }

std::string_view display_name_of(const osip_from_t* address) {
    return or_empty(address ? address->displayname : nullptr);
}

std::string unquoted_display_name(const osip_from_t* address) {
    const std::string_view name = display_name_of(address);
    const size_t opening = name.find('"');
    if (opening == std::string_view::npos)
        return std::string(name); // a token
    // A backslash is dropped and the character after it is kept, even a quote or a second
    // backslash: "A \"B\"" gives A "B". Without a closing quote the text runs to the end.
    std::string text;
    bool escaped = false;
    for (const char c : name.substr(opening + 1)) {
        if (c == '"' && !escaped)
            break;
        escaped = c == '\\' && !escaped;
        if (!escaped)
            text += c;
    }
    return text;
}

std::string_view tag_of(const osip_from_t* address) {
    return address ? find_param(address->gen_params, "tag").value_or("") : "";
}

void set_tag(osip_from_t& address, std::string_view tag) { set_param(address.gen_params, "tag", tag); }

std::optional<std::string_view> find_param(const osip_list_t& params, std::string_view name) {
    const osip_uri_param_t* param = param_named(params, name);
    return param ? std::optional(or_empty(param->gvalue)) : std::nullopt;
}

// Appends without looking for the name, so a second call adds a duplicate. The list takes over
// both strings, hence the copies.
void add_param(osip_list_t& params, std::string_view name, std::string_view value) {
    osip_uri_param_add(&params, osip_copy(name), osip_copy(value));
}

void set_param(osip_list_t& params, std::string_view name, std::string_view value) {
    // The new value is copied before the old one is freed, so the value may be a view of the very
    // string that it replaces.
    if (osip_uri_param_t* old = param_named(params, name))
        osip_free_memory(std::exchange(old->gvalue, osip_copy(value)));
    else
        add_param(params, name, value);
}

} // namespace quorin
