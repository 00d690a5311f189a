// The media gateway's replies to an agent that is making and taking calls.
//
//     @reply 3   the body is the reply to the next request with that code
//     @die 3     the gateway answers that request with the body, unframed, and dies
//     @restart   the gateway starts afresh, so that the agent asks for its description again
#include "agent_stage/agent_stage.h"

namespace fuzz {
namespace {

void perform(agent_stage& stage, const step& next) {
    const auto request = static_cast<quorin::mg_code>(next.number(quorin::MG_SET_SESSION_ATTR));
    if (next.verb == "reply") {
        stage.gateway().answer_with(request, next.body);
    } else if (next.verb == "die") {
        stage.gateway().die_on(request, std::string(next.body));
    } else if (next.verb == "restart") {
        stage.gateway().die();
        stage.settle();
        stage.gateway().come_back();
    }
}

} // namespace

void run(std::string_view input) { lasting<agent_stage>().play(input, perform); }

} // namespace fuzz
