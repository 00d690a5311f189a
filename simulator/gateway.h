// The media gateway: a socket /tmp/mg<n> for each line, and the voice between their channels and the handset.
#pragma once

#include "simulator/gateway_session.h"

namespace phonesim {

class gateway {
public:
    gateway(panel& out, int lines, microphone input, earpiece output);

    void serve(wait_list& next);

    // As when the daemon dies and comes back.
    void stop() { lines_.clear(); }
    void start();

private:
    struct line {
        unique_fd listener;
        std::list<gateway_session> sessions = {};
    };

    std::vector<channel*> channels();
    void carry_frame(const std::vector<channel*>& open);

    panel& panel_;
    int line_count_;
    microphone microphone_;
    earpiece earpiece_;
    std::list<line> lines_;
    platform::instant next_frame_ = platform::now();
};

} // namespace phonesim
