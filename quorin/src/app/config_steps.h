// The steps that both kinds of configuration take.
#pragma once

#include "app/command_line.h"
#include "model/phone.h"

namespace quorin {

std::string agent_toupper(std::string text);

// The upper-cased text, or none for an empty one: an empty user agent is no user agent.
std::optional<std::string> configured_user_agent(std::string_view text);

// A server and a proxy stand in for each other.
void complete_servers(std::string& server, std::string& proxy);

// That, and the server's host for a missing domain.
void complete_servers(phone& ph);

// What this telephone goes by when there is no server.
std::string own_p2p_address();

// The line with that index, from 0, at the usual sockets.
std::unique_ptr<line> line_create(group& grp, int index);

// Does nothing for a binding without a number. The first binding becomes the current one.
void add_binding(alias& account, int id, const cmd_config::binding& given);
void add_p2p_binding(alias& account);

// An empty text and 0 stand for the usual expiry.
void set_expiries(alias& account, std::string_view registration, std::string_view subscription);

// For an account that is complete.
void add_account(group& grp, std::unique_ptr<alias> account);

} // namespace quorin
