// The daemon's side of the media-gateway protocol. A session is one connection and the channels opened on it.
#pragma once

#include <map>

#include "simulator/panel.h"
#include "simulator/rtp.h"

namespace phonesim {

enum class channel_mode : uint8_t { off, on, conference };

struct channel {
    rtp_stream stream;
    std::string format_record = {}; // as the client sent it; empty until it has
    channel_mode mode = channel_mode::off;
    frame heard = {}; // in the present frame of time

    // The voice flows both ways while the channel is on, whatever the client's flags say.
    bool is_on() const { return mode != channel_mode::off; }

    // "ulaw", "alaw", "t38fax" or "none"
    std::string format_name() const;
};

struct gateway_session : connection {
    std::map<uint32_t, channel> channels;
};

// Answers every whole request in the session's input.
void answer_requests(gateway_session& session, panel& out);

} // namespace phonesim
