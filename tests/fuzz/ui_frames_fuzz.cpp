// What the UI server sends, through to the screens and the menu pages.
//
//     @frames 3   the body goes out on the newest connection, with a pause after that many bytes
//     @beneath    the same on the idle screen's connection, whatever lies over it
#include "telephone_stage/telephone_stage.h"
#include "ui/ui_protocol.h"

namespace fuzz {
namespace {

// A frame left unfinished would swallow the next input.
std::string with_last_frame_finished(std::string bytes) {
    for (size_t start = 0, end = 0; start < bytes.size(); start = end) {
        while (const size_t missing =
                   oskel::ui_frame_missing(std::string_view(bytes).substr(start, end - start))) {
            end += missing;
            bytes.resize(std::max(bytes.size(), end), ' ');
        }
    }
    return bytes;
}

void perform(telephone_stage& stage, const step& next) {
    if (next.verb != "frames" && next.verb != "beneath")
        return;
    const int connection = next.verb == "frames" ? stage.ui.connections().back() : 0;
    const std::string bytes = with_last_frame_finished(std::string(next.body));
    const auto pause = static_cast<size_t>(next.number(static_cast<int>(bytes.size())));
    stage.ui.send_bytes(bytes.substr(0, pause), connection);
    if (std::ranges::count(stage.ui.connections(), connection) > 0)
        stage.ui.send_bytes(bytes.substr(pause), connection);
}

} // namespace

void run(std::string_view input) { lasting<telephone_stage>().play(input, perform); }

} // namespace fuzz
