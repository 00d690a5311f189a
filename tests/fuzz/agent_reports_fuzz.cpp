// oskel's end of the UI link, through to the screens.
//
//     @datagram   the body comes from the agent
//     @fifo       the body is written to the FIFO
//     @database   the body's pieces between '|' are the replies to the next phonebook requests
#include "platform/text.h"
#include "telephone_stage/telephone_stage.h"

namespace fuzz {
namespace {

void perform(telephone_stage& stage, const step& next) {
    if (next.verb == "datagram") {
        stage.agent(next.body);
    } else if (next.verb == "fifo") {
        stage.write_fifo(next.body);
    } else if (next.verb == "database") {
        const auto replies = platform::split(next.body, '|');
        stage.mdb.will_reply({replies.begin(), replies.end()});
    }
}

} // namespace

void run(std::string_view input) { lasting<telephone_stage>().play(input, perform); }

} // namespace fuzz
