// Offers and answers on the wire: how a peer holds, what the agent answers, and what its gateway is told.
#include "fixture/call_rig.h"
#include "platform/text.h"

namespace quorin {
namespace {

using namespace testing;

constexpr auto off = MG_CHANNEL_OFF;
constexpr auto on = MG_CHANNEL_ON;

// Bob's SDP, at 10.0.0.9 unless it says otherwise.
std::string session(const std::string& address = "10.0.0.9", const std::string& more = "") {
    return "v=0\r\no=bob 1 1 IN IP4 10.0.0.9\r\ns=-\r\nc=IN IP4 " + address + "\r\nt=0 0\r\n" + more;
}

const std::string voice = "m=audio 5004 RTP/AVP 0 101\r\na=rtpmap:0 PCMU/8000\r\n"
                          "a=rtpmap:101 telephone-event/8000\r\n";

// From its first media line on.
std::string media_of(const sip_text& message) {
    const std::string body = message.body();
    return body.substr(std::min(body.find("m="), body.size()));
}

// The numbers of its origin: the session id and the version.
std::pair<long long, long long> origin_of(const sip_text& message) {
    const std::string body = message.body();
    const size_t line = body.find("o=");
    long long id = 0;
    long long version = 0;
    if (line == std::string::npos || sscanf(body.c_str() + line, "o=%*s %lld %lld", &id, &version) != 2)
        ADD_FAILURE() << "no origin in " << message;
    return {id, version};
}

struct negotiation : call_test {
    far_party connect(const texts& arguments = {}) {
        accepts_registers = true;
        start_registered(arguments);
        return answered("bob");
    }
};

struct hold_case {
    const char* way;
    std::string offer;
    std::string answered; // the direction attribute of the agent's answer, if any
    bool holds;
};

std::ostream& operator<<(std::ostream& out, const hold_case& the) { return out << the.way; }

struct peer_offers : negotiation, WithParamInterface<hold_case> {};

// Each holds as the null address does, and a plain offer resumes it.
TEST_P(peer_offers, that_hold_put_the_call_on_hold_until_a_plain_one_resumes_it) {
    const hold_case& the = GetParam();
    far_party bob = connect();
    const std::string answer = media_of(renegotiate(bob, the.offer));
    for (const char* direction : {"a=sendonly", "a=recvonly", "a=inactive"})
        EXPECT_EQ(answer.find(direction) != std::string::npos, the.answered == direction) << answer;
    if (!the.holds) {
        EXPECT_EQ(state(), LS_CONNECTED);
        EXPECT_EQ(gateway().modes(), channels{on});
        return;
    }
    EXPECT_EQ(ui(), texts{"music"});
    EXPECT_EQ(state(), LS_HELD);
    EXPECT_EQ(gateway().modes(), channels{off}); // nothing leaves the gateway

    EXPECT_THAT(media_of(renegotiate(bob, session() + voice)), Not(HasSubstr("only")));
    EXPECT_EQ(ui(), texts{"ss"});
    EXPECT_EQ(state(), LS_CONNECTED);
    EXPECT_EQ(gateway().modes(), channels{on});
}

INSTANTIATE_TEST_SUITE_P(
    , peer_offers,
    Values(hold_case{"sendonly", session() + voice + "a=sendonly\r\n", "a=recvonly", true},
           hold_case{"inactive", session() + voice + "a=inactive\r\n", "a=inactive", true},
           hold_case{"session_sendonly", session("10.0.0.9", "a=sendonly\r\n") + voice, "a=recvonly", true},
           hold_case{"session_inactive", session("10.0.0.9", "a=inactive\r\n") + voice, "a=inactive", true},
           hold_case{"null_address", session("0.0.0.0") + voice, "", true},
           hold_case{"null_address_of_the_stream",
                     session() + "m=audio 5004 RTP/AVP 0\r\nc=IN IP4 0.0.0.0\r\na=rtpmap:0 PCMU/8000\r\n", "",
                     true},
           hold_case{"sendrecv_over_a_sendonly_session",
                     session("10.0.0.9", "a=sendonly\r\n") + voice + "a=sendrecv\r\n", "", false},
           hold_case{"recvonly", session() + voice + "a=recvonly\r\n", "a=sendonly", false}),
    PrintToStringParamName());

// We hold by the null address and "sendonly". Held so by the peer as well, then resumed by it, the call
// stays held by us.
TEST_F(negotiation, a_call_that_we_hold_and_the_peer_holds_too_waits_for_both) {
    far_party bob = connect();
    press(":hold", bob);
    ui();
    renegotiate(bob, session() + voice + "a=recvonly\r\n"); // only a refresh
    EXPECT_EQ(state(), LS_HOLDING);
    EXPECT_THAT(media_of(renegotiate(bob, session() + voice + "a=inactive\r\n")), HasSubstr("a=inactive"));
    EXPECT_EQ(state(), LS_HELD);
    EXPECT_EQ(gateway().modes(), channels{off});
}

struct answer_case {
    const char* offered_what;
    texts arguments;
    std::string offer;
    std::string answer;
};

std::ostream& operator<<(std::ostream& out, const answer_case& the) { return out << the.offered_what; }

struct offered_streams : negotiation, WithParamInterface<answer_case> {};

// One line for each offered line, in the offer's order, and a stream that is not taken keeps the offer's
// first format on port 0. An "rtpmap" names a payload of its own line.
TEST_P(offered_streams, get_an_answer_line_each) {
    const answer_case& the = GetParam();
    accepts_registers = true;
    start_registered(the.arguments);
    far_party bob(*this, "bob");
    bob.dial({}, session() + the.offer);
    expect_ringing(bob);
    user("hd");
    EXPECT_EQ(media_of(expect_final(bob, 200)), the.answer);
}

const std::string video = "m=video 5006 RTP/AVP 96 97\r\na=rtpmap:96 H264/90000\r\na=rtpmap:97 VP8/90000\r\n";
const std::string fax = "m=image 5008 udptl t38\r\na=T38FaxVersion:0\r\n";
const std::string our_voice = "m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";

INSTANTIATE_TEST_SUITE_P(
    , offered_streams,
    Values(answer_case{"audio_and_video", {}, voice + video, our_voice + "m=video 0 RTP/AVP 96\r\n"},
           answer_case{"video_and_audio", {}, video + voice, "m=video 0 RTP/AVP 96\r\n" + our_voice},
           answer_case{
               "audio_and_fax", {"--t38"}, voice + fax, "m=audio 0 RTP/AVP 0\r\nm=image 4000 udptl t38\r\n"},
           answer_case{
               "audio_and_fax_to_a_line_without_fax", {}, voice + fax, our_voice + "m=image 0 udptl t38\r\n"},
           answer_case{
               "no_telephone_events",
               {"--obddtmf", "1"},
               "m=audio 5004 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n",
               "m=audio 4000 RTP/AVP 8 101\r\na=rtpmap:8 PCMA/8000\r\na=rtpmap:101 telephone-event/8000\r\n"
               "a=fmtp:101 0-15\r\n"}),
    PrintToStringParamName());

// However fast or slowly they follow each other, a call's SDPs are one session, and each has the version
// after the last one's.
TEST_F(negotiation, each_new_sdp_of_a_call_keeps_its_session_and_steps_its_version_by_one) {
    accepts_registers = true;
    start_registered();
    far_party bob = ringing("bob");
    user("hd");
    const auto [id, version] = origin_of(expect_final(bob, 200));
    EXPECT_EQ(version, static_cast<long long>(platform::wall_time()));
    pass(3s);
    const sip_text hold = press(":hold", bob);
    EXPECT_THAT(hold.body(), HasSubstr("a=sendonly"));
    EXPECT_EQ(origin_of(hold), std::pair(id, version + 1));
    pass(4s);
    const sip_text resume = press(":hold", bob);
    EXPECT_THAT(resume.body(), Not(HasSubstr("a=sendonly")));
    EXPECT_EQ(origin_of(resume), std::pair(id, version + 2));
    EXPECT_EQ(origin_of(renegotiate(bob, session() + voice)), std::pair(id, version + 3));
    EXPECT_EQ(origin_of(renegotiate(bob, session() + voice)), std::pair(id, version + 4));
}

// The voice SDP kept after a refused fax, and an answer that the fax's new port replaces, do not go out, and
// the peer sees no version missing.
TEST_F(negotiation, an_sdp_that_does_not_go_out_takes_no_version) {
    far_party bob = connect({"--t38"});
    user("ced");
    const auto [id, version] = origin_of(expect_request(bob, "INVITE", 488));
    EXPECT_EQ(origin_of(press(":hold", bob)), std::pair(id, version + 1));
    EXPECT_EQ(origin_of(press(":hold", bob)), std::pair(id, version + 2));
    const sip_text answer = renegotiate(bob, bob.fax_sdp());
    EXPECT_THAT(media_of(answer),
                StartsWith("m=image " + std::to_string(scripted_gateway::first_rtp_port + 2)));
    EXPECT_EQ(origin_of(answer), std::pair(id, version + 3));
}

// The channel as the gateway is told of it in an opening or a configuration.
struct channel_request {
    mg_code code;
    channel_info channel;
};

std::vector<channel_request> channel_requests(const std::vector<std::string>& payloads) {
    std::vector<channel_request> found;
    for (const std::string& payload : payloads) {
        const auto code = static_cast<mg_code>(payload.at(0));
        const size_t offset = code == MG_OPEN_CHANNEL ? 1 : code == MG_SET_CHANNEL_INFO ? 5 : 0;
        if (offset == 0)
            continue;
        channel_request request{code, {}};
        EXPECT_GT(decode_channel_info(platform::bytes_of(payload).subspan(offset), request.channel), 0);
        found.push_back(std::move(request));
    }
    return found;
}

// However a call is held, and whichever way its SDPs turn the stream, the gateway is told the same flags:
// only the switch turns the voice off. The gateway chooses where a channel receives, the fax's too.
TEST_F(negotiation, every_hold_switches_the_channel_off_and_the_gateway_gets_the_same_record) {
    far_party bob = connect({"--t38"});
    for (const std::string& hold : {session() + voice + "a=sendonly\r\n",
                                    session() + voice + "a=inactive\r\n", session("0.0.0.0") + voice}) {
        renegotiate(bob, hold);
        EXPECT_EQ(gateway().modes(), channels{off}) << hold;
        renegotiate(bob, session() + voice);
        EXPECT_EQ(gateway().modes(), channels{on}) << hold;
    }
    user(":hold");
    bob.respond_to(expect("INVITE"), 200, bob.sdp("recvonly"));
    expect("ACK");
    EXPECT_EQ(gateway().modes(), channels{off});
    user(":hold");
    bob.respond_to(expect("INVITE"), 200, bob.sdp());
    expect("ACK");
    EXPECT_EQ(gateway().modes(), channels{on});

    switch_to_fax(bob);
    EXPECT_EQ(gateway().sessions().at(0).codec(), "t38fax");
    EXPECT_EQ(gateway().modes(), channels{on});
    user("hu");
    expect_request(bob, "BYE");
    far_party carl = answered("carl");
    renegotiate(carl, carl.fax_sdp());
    EXPECT_EQ(gateway().sessions().at(0).codec(), "t38fax");
    hang_up(carl);

    for (const char* direction : {"sendonly", "inactive"}) { // a call that begins so
        pass(3s);
        far_party dora(*this, "dora");
        dora.dial({}, session() + voice + "a=" + direction + "\r\n");
        expect_ringing(dora);
        user("hd");
        expect_final(dora, 200);
        hang_up(dora);
    }
    pass(3s);
    user("hd");
    for (const char* direction : {"sendonly", "inactive", "recvonly"}) { // an answer to our offer
        far_party erin = dialled("200");
        erin.respond(200, session() + voice + "a=" + direction + "\r\n");
        expect("ACK");
        user("hu");
        expect_request(erin, "BYE");
        user("hd");
    }

    const std::vector<channel_request> requests = channel_requests(gateway().take_payloads());
    EXPECT_EQ(std::ranges::count(requests, MG_OPEN_CHANNEL, &channel_request::code), 9);
    for (const auto& [code, channel] : requests) {
        const bool names_events = channel.format && channel.format->name == "rfc2833";
        EXPECT_EQ(channel.channel_flags, names_events ? 0 : 3) << channel.format.value_or(media_fmt{}).name;
        EXPECT_FALSE(code == MG_OPEN_CHANNEL && (channel.local_rtp || channel.local_rtcp));
    }
}

} // namespace
} // namespace quorin
