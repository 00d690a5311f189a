/*
 * Follows the commands on the FIFO and shows the file that a played name stands for. "define" must
 * come before "play": a name not yet defined shows an empty melody, just as "stop" does.
 */
#include "simulator/mpd.h"

#include "platform/text.h"

namespace phonesim {

mpd::mpd(panel& out) : panel_(out), fifo_(make_fifo("/tmp/mpdctl")) {}

void mpd::serve(wait_list& next) {
    read_available(fifo_.get(), input_);
    for (const std::string& line : take_lines(input_)) {
        const auto words = platform::split(line, ' ');
        if (words[0] == "define" && words.size() > 2)
            files_[std::string(words[1])] = words.back();
        else if (words[0] == "play")
            panel_.show("melody", files_[std::string(words.back())]);
        else if (words[0] == "stop")
            panel_.show("melody", "");
    }
    next.watch(fifo_.get());
}

} // namespace phonesim
