// Offers and answers after RFC 3264, for one audio stream.
#pragma once

#include "stack/sdp.h"

namespace quorin {

struct audio_codec {
    int payload;
    std::string encoding; // such as "G729/8000"
};

// What this side can do, best first.
using codec_context = std::vector<audio_codec>;

void add_media(codec_context& codecs, int payload, std::string_view sdp_name);

// Whether both texts contain the pattern.
bool str_n_cmp(std::string_view a, std::string_view b, std::string_view pattern);

// Our codec for an offered payload; null when there is none. The offer's "rtpmap" value decides when there is
// one: an encoding matches another that it begins, and all variants of G.723, and of G.729, match each other.
const audio_codec* osip_rfc3264_find_audio(const codec_context& codecs, int payload,
                                           std::optional<std::string_view> rtpmap);

// Neither result has an origin, a name or an address yet, and every port in it is 0.
struct sdp_draft {
    sdp_message sdp;
    sdp_media_t* stream = nullptr; // the one that is offered or accepted, if any
};

// One audio line with every codec.
sdp_draft draft_offer(const codec_context& codecs);

// An answer has a line for each line of the offer, in the same order (RFC 3264 §6). A line that is not
// accepted keeps port 0 and the offer's first format.

// The first audio line that has payloads in common with us is accepted, with those payloads in the offer's
// order and under its numbers, and with the mirrored direction. A line with port 0 is passed over unless all
// are so.
sdp_draft draft_answer(const codec_context& codecs, const sdp_message_t& offer);

// The first image line is accepted as T.38 over UDPTL.
sdp_draft draft_t38_answer(const sdp_message_t& offer);

// Makes an SDP that we sent fit to be sent again as an offer: the direction of an answer was the peer's wish,
// not ours.
void sdp_reset_direction(sdp_message_t& sdp);

// The stream that carries the voice: the first audio line that is not turned off. Null when there is none.
const sdp_media_t* sdp_voice_stream(const sdp_message_t& sdp);

// Whether an offer puts the call on hold, in any of the ways of RFC 3264 §8.4 and of RFC 2543 before it: the
// voice stream only sends or is inactive, or the connection address of the session or of that stream is
// 0.0.0.0.
bool sdp_offer_holds(const sdp_message_t& offer);

} // namespace quorin
