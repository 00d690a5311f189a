// URIs, and the addresses round them (From, To, Contact, Route). A part that is missing reads as empty.
#pragma once

#include <optional>

#include "stack/osip.h"

namespace quorin {

// Once it is on, '#' goes into URIs as it is instead of as "%23".
inline bool osip_pound_as_alphanum = false;
void set_osip_pound_as_alphanum(bool on);

bool osip_is_alphanum(char c);

// Writes "%XX" for every character that is neither alphanumeric nor allowed. For text that is put into a URI
// by hand: the library escapes the parts of a parsed one by itself.
std::string uri_escape(std::string_view text, std::string_view allowed);
std::string uri_escape_user(std::string_view user);

// With a blank for every control character, so that the text cannot end the line that it is put into.
std::string one_line(std::string_view text);

// Null for a text that does not parse. A line end in it counts as a blank.
sip_uri parse_uri(std::string_view text);
sip_address parse_address(std::string_view text);

sip_uri clone(const osip_uri_t& uri);
sip_address clone(const osip_from_t& address);

// Empty for one that cannot be written.
std::string to_text(const osip_uri_t& uri);
std::string to_text(const osip_from_t& address);

// Puts the URI's '#' back, if the setting says so, wherever the library has written that URI into the text.
void restore_pounds(std::string& text, const osip_uri_t* uri);

// A user part is unescaped, so it may hold any character. The views last as long as the URI.
std::string_view user_of(const osip_uri_t* uri);
std::string_view host_of(const osip_uri_t* uri);
std::string_view port_of(const osip_uri_t* uri);

std::string_view user_of(const osip_from_t* address);
std::string_view display_name_of(const osip_from_t* address); // with its quotes
std::string_view tag_of(const osip_from_t* address);

// As its sender meant it: without the quotes, and each quoted pair (RFC 3261, section 25.1) taken for the
// character that it escapes.
std::string unquoted_display_name(const osip_from_t* address);

// Replaces the tag that the address may have.
void set_tag(osip_from_t& address, std::string_view tag);

// From the parameters of a URI, an address or a Via, or the headers of a URI. The name's case does not
// count. Empty for a parameter without a value; nothing when it is not there.
std::optional<std::string_view> find_param(const osip_list_t& params, std::string_view name);
void add_param(osip_list_t& params, std::string_view name, std::string_view value);

// Gives the parameter this value, whether it was there or not.
void set_param(osip_list_t& params, std::string_view name, std::string_view value);

} // namespace quorin
