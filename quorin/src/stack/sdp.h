// Session descriptions: the library's SDP model behind a parser that is safe on a stranger's text, and
// accessors that give an empty text for whatever is missing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stack/osip.h"

namespace quorin {

// The connection address by which a party puts the other on hold.
constexpr std::string_view sdp_hold_address = "0.0.0.0";

// The "o=" line's numbers. The id stays the same for a session; each new SDP of it has a greater version.
struct sdp_origin {
    int64_t session_id = 0;
    int64_t version = 0;
};

// That of a session's next SDP: the first, made in this second of the wall clock, takes the second as its id
// and its version; each after it takes the previous version + 1 (RFC 3264 §8).
sdp_origin sdp_next_origin(const std::optional<sdp_origin>& previous, int64_t second);

// Null for a text that is no SDP. Lines may end in CRLF, LF or CR, the last one in nothing.
sdp_message sdp_parse(std::string_view text);

// Empty for an SDP that lacks a required line.
std::string sdp_to_text(const sdp_message_t& sdp);

// Null for an SDP that lacks a required line.
sdp_message sdp_clone(const sdp_message_t& sdp);

// Both members are empty for a message without a body of the type "application/sdp", alone or as a part.
struct sdp_body {
    sdp_message sdp;
    bool malformed = false;
};

sdp_body get_sdp(const osip_message_t& message);

// Reading. The views last until the SDP changes. Names are compared without regard to case.

std::string_view sdp_session_address(const sdp_message_t& sdp);
inline bool sdp_is_hold(const sdp_message_t& sdp) { return sdp_session_address(sdp) == sdp_hold_address; }

// Of the first media line.
std::string_view sdp_key_type(const sdp_message_t& sdp);

// The media lines of one kind, such as "audio", in order.
std::vector<const sdp_media_t*> sdp_media_lines(const sdp_message_t& sdp, std::string_view media);

bool sdp_media_is(const sdp_media_t& line, std::string_view media);

// The line's own address, or else the session's.
std::string_view sdp_media_address(const sdp_message_t& sdp, const sdp_media_t& line);

// 0 for a stream that is turned off; nothing for a text that is no port.
std::optional<uint16_t> sdp_media_port(const sdp_media_t& line);

// The payloads of the line that are RTP payload numbers, in order and each once.
std::vector<int> sdp_payload_numbers(const sdp_media_t& line);

// The values of the line's attributes of that name, in order.
std::vector<std::string_view> sdp_attributes(const sdp_media_t& line, std::string_view name);

// The value of an "rtpmap" attribute, such as "18 G729/8000".
struct sdp_rtpmap {
    int payload;
    std::string_view encoding;
    std::string_view value;
};

// Those that begin with an RTP payload number.
std::vector<sdp_rtpmap> sdp_rtpmaps(const sdp_media_t& line);

enum class sdp_direction { sendrecv, sendonly, recvonly, inactive };

// The line's own direction, or else the session's.
sdp_direction sdp_media_direction(const sdp_message_t& sdp, const sdp_media_t& line);

// Building.

// With the version "0" and the time "0 0". It still needs an origin and a name.
sdp_message sdp_create();

void sdp_set_origin(sdp_message_t& sdp, std::string_view user, sdp_origin origin, std::string_view address);
void sdp_set_session_name(sdp_message_t& sdp, std::string_view name);
void sdp_set_session_address(sdp_message_t& sdp, std::string_view address);
void sdp_set_version(sdp_message_t& sdp, int64_t version);

void sdp_set_key_type(sdp_media_t& line, std::string_view key_type);

// On the first media line, if there is one.
void sdp_set_key_type(sdp_message_t& sdp, std::string_view key_type);

sdp_media_t& sdp_add_media(sdp_message_t& sdp, std::string_view media, uint16_t port,
                           std::string_view protocol);
void sdp_set_port(sdp_media_t& line, uint16_t port);
void sdp_add_payload(sdp_media_t& line, std::string_view payload);

// An empty value makes an attribute without one.
void sdp_add_attribute(sdp_media_t& line, std::string_view name, std::string_view value = {});

// Replaces the line's direction. "sendrecv" is the default and is not written.
void sdp_set_direction(sdp_media_t& line, sdp_direction direction);

} // namespace quorin
