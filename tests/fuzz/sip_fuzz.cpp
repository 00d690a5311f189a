// Datagrams to the SIP socket of an agent that is in a call.
//
//     @send INVITE 1   sends the body, with CR LF for its line ends
//     @raw INVITE 1    sends the body as it is
//     @cipher 3        from now on the agent uses that signalling cipher
//
// The argument picks one of the agent's messages: the latest with that method in its CSeq, that many Call-IDs
// back. Words such as "$call_id" in the body are filled in from it (see `words_of`).
#include "agent_stage/agent_stage.h"
#include "core/options.h"
#include "platform/text.h"

namespace fuzz {
namespace {

using namespace quorin;
using platform::after;
using platform::before;
using platform::replace_all;

constexpr size_t max_datagram = 65'000;
constexpr std::string_view end_of_head = "\r\n\r\n";

int next_cseq = 0;

sip_text pick(const std::vector<sip_text>& history, std::string_view argument) {
    const int calls_back = platform::to_int(after(argument, ' '));
    texts passed;
    for (auto message = history.rbegin(); message != history.rend(); ++message) {
        const std::string call_id = message->header("Call-ID");
        if (!message->header("CSeq").ends_with(before(argument, ' ')) ||
            std::ranges::count(passed, call_id) > 0)
            continue;
        if (std::ssize(passed) >= calls_back)
            return *message;
        passed.push_back(call_id);
    }
    return {};
}

// A word may stand for a text with words that come after it.
std::vector<std::pair<std::string_view, std::string>> words_of(const sip_text& message, const phone& ph) {
    const bool is_request = message.status() == 0;
    const bool lacks_tag = message.parameter("To", "tag").empty();
    const auto& stun_id = ph.stun_request_id.value_or(stun_transaction_id{});
    return {
        // The headers of a response to the message, of a request in its dialog, and of one outside any.
        {"$response", "Via: $via\r\nFrom: $agent\r\nTo: $far\r\nCall-ID: $call_id\r\nCSeq: $cseq"},
        {"$dialog", "Via: $new_via\r\nFrom: $far\r\nTo: $agent\r\nCall-ID: $call_id"},
        {"$stranger", "Via: $new_via\r\nFrom: <sip:eve@127.0.0.1>;tag=eve\r\nTo: <sip:100@127.0.0.1>\r\n"
                      "Call-ID: new-$next"},
        {"$new_via", "SIP/2.0/UDP 127.0.0.1:5070;branch=z9hG4bKnew$next"},
        {"$next", std::to_string(++next_cseq)},
        {"$sdp", far_sdp},
        {"$agent_tag", message.parameter(is_request ? "From" : "To", "tag")},
        {"$far_tag", lacks_tag ? far_tag : message.parameter(is_request ? "To" : "From", "tag")},
        {"$agent", message.header(is_request ? "From" : "To")},
        {"$far", message.header(is_request ? "To" : "From") + (lacks_tag ? ";tag=far" : "")},
        {"$via", message.header("Via")},
        {"$branch", message.parameter("Via", "branch")},
        {"$call_id", message.header("Call-ID")},
        {"$cseq", message.header("CSeq")},
        {"$number", std::to_string(message.cseq())},
        {"$stun_id", std::string(platform::text_of(stun_id))},
    };
}

std::string with_line_ends(std::string_view body) {
    const std::string text = replace_all(body, "\n", "\r\n") + "\r\n";
    return text.find(end_of_head) == std::string::npos ? text + "\r\n" : text;
}

void send(agent_stage& stage, std::string_view argument, std::string text) {
    for (const auto& [word, value] : words_of(pick(stage.take_history(), argument), stage.agent.phone))
        text = platform::cut(replace_all(text, word, value), max_datagram);
    const size_t head_size = std::min(text.find(end_of_head), text.size());
    const size_t body_size = platform::tail(text, head_size + end_of_head.size()).size();
    stage.send(replace_all(text, "$length", std::to_string(body_size)));
}

void perform(agent_stage& stage, const step& next) {
    constexpr std::array ciphers{&gi_fast_crypt, &gi_rc4_crypt, &gi_wh482_crypt, &gi_vos_crypt,
                                 &gi_olm_crypt};
    if (next.verb == "send")
        send(stage, next.argument, with_line_ends(next.body));
    else if (next.verb == "raw")
        send(stage, next.argument, std::string(next.body));
    else if (next.verb == "cipher")
        *ciphers[next.number(ciphers.size() - 1)] = true;
}

} // namespace

void run(std::string_view input) {
    next_cseq = 1;
    lasting<agent_stage>().play(input, perform);
}

} // namespace fuzz
