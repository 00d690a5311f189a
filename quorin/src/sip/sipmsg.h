// What the builders of all messages share: the recipe of a request, responses, routes and destinations.
// Every builder gives null when it fails.
#pragma once

#include "model/phone.h"
#include "stack/message.h"

namespace quorin {

// "Unknown" for a status that the agent has no phrase for.
std::string_view get_reason(int status);

// For tags and Call-IDs.
std::string osip_call_id_new_random();

// In double quotes, with those within it escaped.
std::string quoted_name(std::string_view name);

// "sip:user@host"
std::string sip_uri_text(std::string_view user, std::string_view host);

// The binding at that host, with its display name if it has one.
std::string address_text(const contact& binding, std::string_view host);

// The steps of a request.

enum class via_rport { without, with };

// "Max-Forwards", a Via with a new branch, and "User-Agent".
void add_request_headers(osip_message_t& request, const phone& ph, via_rport rport = via_rport::without);
void add_user_agent(osip_message_t& message, const phone& ph);

// The number at the phone's address.
void set_call_id(osip_message_t& request, const phone& ph, std::string_view number);

// With the request's own method.
void set_cseq(osip_message_t& request, int number);

// Only with the fast cipher.
void add_mac_header(osip_message_t& request);

// Contact: that user at the phone's address, followed by the parameters.
void set_contact_by_user(osip_message_t& message, const phone& ph, std::string_view user,
                         std::string_view parameters = "");
void set_contact_by_alias(osip_message_t& message, alias& account); // its current binding
void set_contact(osip_message_t& message, const group& grp);        // of its first account

// Puts the account's outbound proxy before every other Route. False when it has none.
bool set_route_by_alias(osip_message_t& message, const alias& account);

// The same for the account of the From user, or else for that of the user whom the request calls.
bool set_route(osip_message_t& message, const phone& ph, const osip_message_t* request = nullptr);

// Where a request goes. A strict route changes the request, so this is asked once for each.
std::optional<host_port> sipmsg_get_destination(osip_message_t& request);

// Responses. The caller adds the To tag, the Contact and the body.

sip_message build_response_msg(const osip_message_t& request, const phone& ph, int status);

// With the number that the account forwards to.
sip_message build_3xx_msg(const osip_message_t& request, alias& account, int status);

// Each appends copies.
void vias_copy(const osip_message_t& from, osip_message_t& to);
void record_routes_copy(const osip_message_t& from, osip_message_t& to);
void addresses_copy(const osip_list_t& from, osip_list_t& to);

// The account's binding with the number in the message's From; null when it has none.
contact* get_contact_from_msg(const osip_message_t& message, const alias& account);

// The Date header for a time that has already been moved into its zone.
std::string date_text(int64_t time);

} // namespace quorin
