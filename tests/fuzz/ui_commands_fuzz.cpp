// The agent's end of the UI link, during a call.
//
//     @datagram 1   sends the body as it is, to that line
#include "agent_stage/agent_stage.h"

namespace fuzz {

void run(std::string_view input) {
    lasting<agent_stage>().play(input, [](agent_stage& stage, const step& next) {
        if (next.verb == "datagram")
            stage.user_datagram(next.body, next.number(stage.agent.phone.line_count - 1));
    });
}

} // namespace fuzz
