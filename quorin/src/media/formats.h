// What an SDP tells the gateway: the format of a stream and the host that it goes to.
#pragma once

#include "model/phone.h"

namespace quorin {

struct audio_choice {
    media_fmt format;
    size_t position; // of its line among the SDP's audio lines
};

// The first codec that the gateway has, in the first audio stream that has one and is not turned off.
std::optional<audio_choice> choose_audio_format(const sdp_message_t& sdp);

// The T.38 parameters, in the fields where the gateway expects them. The format has no name yet.
media_fmt get_t38_fmt_from_sdp(const sdp_message_t& sdp);

// How long a host name is looked up before its stand-in takes its place.
constexpr seconds host_lookup_timeout{5};

// A dotted address or a name of the telephone's own configuration. For a name that is not in the cache the
// loop stalls for up to 5 seconds; when that fails too the account's proxy stands in for it, and failing that
// 0.0.0.0.
in_addr sdp_c_addr_resolver(phone& ph, std::string_view host, const alias* account);

// What stands in for a host that cannot be found: the account's proxy, when that is known without asking the
// name servers, else 0.0.0.0.
in_addr sdp_c_addr_stand_in(phone& ph, std::string_view host, const alias* account);

} // namespace quorin
