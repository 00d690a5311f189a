// The requests that an account makes outside any dialog. All those of one binding share its Call-ID and its
// CSeq counter. Each builder gives null when it fails.
#pragma once

#include "sip/sipmsg.h"

namespace quorin {

// With a redirect's Contact, the registrar is the host in it.
sip_message build_register_msg(contact& binding, std::optional<std::string_view> redirect = std::nullopt);

sip_message build_subscribe_msg(alias& account, std::string_view event);
sip_message build_message_msg(contact& binding, std::string_view target, std::string_view text);

// An empty body is none.
sip_message build_notify_msg2(contact& binding, std::string_view target, std::string_view event,
                              std::string_view content_type, std::string_view body);

sip_message build_options_msg(alias& account);

// Whole hours east of Greenwich, from the store's "TZ".
int get_timezone();

} // namespace quorin
