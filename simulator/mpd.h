// The media player behind the FIFO /tmp/mpdctl. It has no sound files: it shows which one it would be
// playing.
#pragma once

#include <map>

#include "simulator/loop.h"
#include "simulator/panel.h"

namespace phonesim {

class mpd {
public:
    explicit mpd(panel& out);
    void serve(wait_list& next);

private:
    panel& panel_;
    unique_fd fifo_;
    std::string input_;
    std::map<std::string, std::string> files_; // by the name that "define" gave them
};

} // namespace phonesim
