// The daemon's side of the media-gateway protocol. A session is one connection and the channels opened on it.
#pragma once

#include <map>

#include "simulator/panel.h"
#include "simulator/rtp.h"

namespace phonesim {

enum class channel_mode : uint8_t { off, on, conference };

// The bits of a channel's flags: the directions in which its stream may flow while it is on.
constexpr uint8_t channel_sends = 1;
constexpr uint8_t channel_receives = 2;

struct channel {
    rtp_stream stream;
    std::string format_record = {}; // as the client sent it; empty until it has
    channel_mode mode = channel_mode::off;
    uint8_t flags = channel_sends | channel_receives;
    frame heard = {}; // in the present frame of time

    bool sends() const { return mode != channel_mode::off && (flags & channel_sends) != 0; }
    bool receives() const { return mode != channel_mode::off && (flags & channel_receives) != 0; }

    // "ulaw", "alaw", "t38fax" or "none"
    std::string format_name() const;
};

struct gateway_session : connection {
    std::map<uint32_t, channel> channels;
};

// Answers every whole request in the session's input.
void answer_requests(gateway_session& session, panel& out);

} // namespace phonesim
