// SIP messages: parsed, read, changed and written. What the library's parser and serialiser get wrong ends
// here.
#pragma once

#include <vector>

#include "core/address.h"
#include "stack/uri.h"

namespace quorin {

// Parsing.

// The text up to its first NUL; null for one that is no usable message. A message that comes out of here has
// a From and a To with URIs, a Call-ID, a CSeq with number and method, and a Via with a host; every tag and
// branch in them has a value; a request has a Request-URI and a response a status from 100 to 699. A body
// that is cut short, has no type or does not parse is left out. Thousands of headers or parameters make a
// message unusable.
sip_message osip_message_parse(std::string_view text);

// The same for bytes whose body may hold NULs.
sip_message osip_message_parse2(std::string_view bytes);

// Whether a received message can be read as its Content-Length says (RFC 3261, sections 18.3 and 20.14).
enum class content_length_fit {
    sound,
    beyond_datagram, // more than the bytes that follow the headers
    malformed,       // not a number, or given twice with different values; its message has no body
};

struct received_message {
    sip_message message;
    content_length_fit length_fit = content_length_fit::sound;
};

// A datagram's message, as osip_message_parse reads its text up to the first NUL. Its Content-Length is
// measured against the whole datagram.
received_message osip_datagram_parse(std::string_view datagram);

// Roughly the memory that the text takes once it is parsed.
size_t parsed_size(std::string_view text);

// The status in a "message/sipfrag" body, or 0 when it has none.
int sipfrag_status(std::string_view body);

// Reading. What is missing reads as empty, and the views last until the message changes.

inline bool is_request(const osip_message_t& message) { return message.status_code == 0; }

// Whether its start line names the version that we speak, in any case (RFC 3261, section 7.1).
bool is_sip_2_0(const osip_message_t& message);

inline bool is_challenge(int status) { return status == 401 || status == 407; }

std::string_view method_of(const osip_message_t& message); // empty for a response
std::string_view cseq_method(const osip_message_t& message);
std::string_view cseq_text(const osip_message_t& message); // its number
int cseq_number(const osip_message_t& message);
std::string call_id_of(const osip_message_t& message);

// The first header of that name, in either case or in its compact form. Only for those that have no member
// of their own in the message: Expires, Event, Refer-To and so on.
std::optional<std::string_view> find_header(const osip_message_t& message, std::string_view name);

// The items of every header of that name, as find_header names it, split at their commas and trimmed. For
// a list of tokens, such as Require.
std::vector<std::string_view> find_header_items(const osip_message_t& message, std::string_view name);

// The first Alert-Info, always within angle brackets.
std::optional<std::string> alert_info_of(const osip_message_t& message);

// Every accepted type, in order, however they were spread over headers.
std::vector<std::string> accepts_of(const osip_message_t& message);

// `type` is such as "application/sdp". Case and parameters do not count.
bool has_content_type(const osip_message_t& message, std::string_view type);

// The body, or the first part of a multipart one.
std::optional<std::string_view> body_of(const osip_message_t& message);

// The body when it is of that type, or else the first part of that type of a multipart body.
std::optional<std::string_view> body_of_type(const osip_message_t& message, std::string_view type);

// Building. No value can add a line to the message: a line end in it becomes a blank.

sip_message new_request(std::string_view method, sip_uri target);
sip_message new_response(int status, std::string_view reason);

sip_message clone(const osip_message_t& message);
sip_challenge clone(const osip_www_authenticate_t& challenge);
sip_credentials clone(const osip_authorization_t& credentials);

// For a header with a member of its own: `set_field(message, osip_message_set_contact, "<sip:a@b>")`. False
// when the value does not parse.
bool set_field(osip_message_t& message, int (*setter)(osip_message_t*, const char*), std::string_view value);

// For any other header, and for a value that must go out exactly as it is written.
void add_header(osip_message_t& message, std::string_view name, std::string_view value);

// The bytes may be any. The serialiser writes their Content-Length.
void osip_message_set_body2(osip_message_t& message, std::string_view bytes);
void set_body(osip_message_t& message, std::string_view type, std::string_view bytes);

// Where messages go.

// The top Via of a received request learns where the request came from (RFC 3261, section 18.2.1; RFC 3581,
// section 4): "received" with the source address when that is not the Via's host, or whenever the Via has
// "rport", which then holds the source port. A "received" or an "rport" value that the sender wrote is
// replaced.
void via_set_received(osip_message_t& request, const sockaddr_in& source);

// Where a response goes (RFC 3261, section 18.2.2; RFC 3581, section 4): to its top Via's "received", else
// its host, and to its "rport", else its port, else 5060. A "maddr" is not followed: with it, anybody could
// aim our responses at a third host. Nothing for a Via without a usable port.
std::optional<host_port> response_destination(const osip_message_t& response);

// Writing. Each gives the bytes of the message as it is now, or none when it cannot be written.

std::string osip_message_to_str_route(osip_message_t& message, bool without_routes);
inline std::string osip_message_to_str(osip_message_t& message) {
    return osip_message_to_str_route(message, false);
}

// Only for a message whose body is the four raw bytes of an RFC 2833 event.
std::string osip_message_to_str2_route(osip_message_t& message, bool without_routes);
inline std::string osip_message_to_str2(osip_message_t& message) {
    return osip_message_to_str2_route(message, false);
}

// A message's text, or any datagram, as the log may show it: without credentials.
std::string loggable(std::string_view text);

} // namespace quorin
