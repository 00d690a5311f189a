// Requests written by hand, sent to the real agent from a socket that their Via does not always name.
#include "party.h"
#include "platform/text.h"
#include "support/capture.h"
#include "support/network.h"
#include "support/peers.h"

namespace agent {
namespace {

using platform::after;
using platform::before;
using namespace std::chrono_literals;

constexpr uint16_t stranger_port = 5999;

std::string offer_at(const std::string& host, uint16_t port) {
    return platform::format("v=0\r\no=- 1 1 IN IP4 %s\r\ns=-\r\nc=IN IP4 %s\r\nt=0 0\r\n"
                            "m=audio %d RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n",
                            host.c_str(), host.c_str(), port);
}

const std::string offer = offer_at("127.0.0.1", 7000);
const std::vector<std::string> sdp_type = {"Content-Type: application/sdp"};

// A request whose defaults are in order, so that a test names just what it wants different. Fields
// are written as they stand, which lets a test send a wrong length or version.
struct request_text {
    std::string method;
    std::string call_id;
    int cseq = 1;
    std::string version = "SIP/2.0";
    std::string via = "127.0.0.1:5999";
    std::vector<std::string> more = {};
    std::string body = {};
    std::string to_tag = {};
    std::string branch = {};                // empty: made of the Call-ID and the CSeq number
    std::optional<std::string> length = {}; // in place of the body's

    std::string text() const {
        std::string text = method + " sip:100@127.0.0.1:6100 " + version + "\r\n";
        // With Call-ID "call" and CSeq 2 the branch is z9hG4bKcall-2. An ACK or CANCEL with the
        // same two values therefore gets the branch of its INVITE, by which SIP matches them.
        text += "Via: SIP/2.0/UDP " + via + ";branch=z9hG4bK" +
                (branch.empty() ? call_id + "-" + std::to_string(cseq) : branch) + "\r\n";
        text += "From: \"Stranger\" <sip:stranger@127.0.0.1:5999>;tag=s1\r\n";
        text += "To: <sip:100@127.0.0.1>" + (to_tag.empty() ? "" : ";tag=" + to_tag) + "\r\n";
        text += "Call-ID: " + call_id + "\r\nCSeq: " + std::to_string(cseq) + " " + method + "\r\n";
        text += "Contact: <sip:stranger@127.0.0.1:5999>\r\nMax-Forwards: 70\r\n";
        for (const std::string& header : more)
            text += header + "\r\n";
        // This Content-Length comes after the headers in more, so one given there makes a second,
        // earlier one.
        return text + "Content-Length: " + length.value_or(std::to_string(body.size())) + "\r\n\r\n" + body;
    }
};

// The first value of the header; quorin writes the names so.
std::string header_of(std::string_view message, std::string_view name) {
    // The line break before the name keeps it from matching inside another header; the 4 skips
    // that break, the colon and the space. A missing header gives an empty string, which the table
    // of refusals relies on.
    const size_t start = message.find("\r\n" + std::string(name) + ": ");
    if (start == std::string_view::npos)
        return {};
    return std::string(before(message.substr(start + name.size() + 4), '\r'));
}

int status_of(std::string_view response) {
    // "SIP/2.0 " has 8 characters, so "SIP/2.0 200 OK" leaves "200 OK". Requests and the "nothing"
    // of next() give 0, which equals no expected status.
    return response.starts_with("SIP/2.0 ") ? platform::to_int(response.substr(8)) : 0;
}

std::string to_tag_of(std::string_view response) {
    return std::string(after(header_of(response, "To"), '='));
}

struct raw_datagrams : testing::Test {
    void SetUp() override { ASSERT_TRUE(phone.is_ready()); }

    void send(const request_text& request, support::udp_peer& from) {
        from.send(agent_address, request.text());
    }
    void send(const request_text& request) { send(request, stranger); }

    // What comes back to the peer's own address and port.
    static std::string next(support::udp_peer& to) {
        // A timeout becomes a word that is no SIP message, so the caller's comparison of status or
        // header fails and needs no check of its own.
        return to.receive(support::usual_patience).value_or("nothing");
    }
    std::string next() { return next(stranger); }

    // The ACK of a final response to an INVITE.
    void acknowledge(const request_text& invite, std::string_view response, support::udp_peer& from) {
        // In SIP the ACK of a 2xx is a transaction of its own and needs a new branch, while that
        // of a refusal repeats the INVITE's. An empty branch passed on is made again by text()
        // from the same Call-ID and CSeq number. The version is not passed on, so this ACK says
        // SIP/2.0 whatever the INVITE said.
        send({.method = "ACK",
              .call_id = invite.call_id,
              .cseq = invite.cseq,
              .via = invite.via,
              .to_tag = to_tag_of(response),
              .branch = status_of(response) < 300 ? invite.call_id + "-ack" : invite.branch},
             from);
    }
    void acknowledge(const request_text& invite, std::string_view response) {
        acknowledge(invite, response, stranger);
    }

    // A call from the stranger that the telephone answers. Gives the telephone's tag.
    std::string call(const request_text& invite) {
        send(invite);
        EXPECT_EQ(status_of(next()), 100);
        EXPECT_EQ(status_of(next()), 180);
        EXPECT_TRUE(phone.answers("stranger"));
        const std::string ok = next();
        EXPECT_EQ(status_of(ok), 200);
        // A 200 is repeated until its ACK comes, so the ACK waits until the repeat has been read.
        // Sent earlier, it would stop the repeat, and this read would find nothing.
        EXPECT_EQ(next(), ok) << "its repeat comes the same way";
        acknowledge(invite, ok);
        return to_tag_of(ok);
    }

    support::private_network network;
    support::kamailio server;
    party phone{100, 800};
    support::udp_peer stranger{stranger_port};
    const sockaddr_in agent_address = support::ipv4("127.0.0.1", 6100);
};

TEST_F(raw_datagrams, each_is_answered_where_it_came_from_whatever_its_via_names) {
    // The Via names neither the stranger's address nor its port. The empty rport asks for the real
    // source port, so the agent must write 5999 into it, add the real address as received, and
    // answer there.
    const request_text invite{.method = "INVITE",
                              .call_id = "rport",
                              .via = "192.0.2.1:5070;rport",
                              .more = {"Content-Type: application/sdp"},
                              .body = offer};
    send(invite);
    EXPECT_EQ(header_of(next(), "Via"), "SIP/2.0/UDP 192.0.2.1:5070;rport=5999;branch=z9hG4bKrport-1;"
                                        "received=127.0.0.1");
    EXPECT_EQ(status_of(next()), 180);
    ASSERT_TRUE(phone.answers("stranger"));
    const std::string ok = next();
    EXPECT_EQ(status_of(ok), 200);
    EXPECT_EQ(next(), ok);
    acknowledge(invite, ok);

    // Without rport the answer goes to the port in the Via and the address that the request came
    // from, so this Via names the stranger's own port 5999 beside a foreign address.
    send({.method = "OPTIONS", .call_id = "elsewhere", .via = "192.0.2.1:5999"});
    const std::string answer = next();
    EXPECT_EQ(status_of(answer), 200);
    EXPECT_EQ(header_of(answer, "Via"),
              "SIP/2.0/UDP 192.0.2.1:5999;branch=z9hG4bKelsewhere-1;received=127.0.0.1");

    send({.method = "BYE",
          .call_id = "rport",
          .cseq = 2,
          .via = "192.0.2.1:5070;rport",
          .to_tag = to_tag_of(ok)});
    EXPECT_EQ(status_of(next()), 200);
    EXPECT_TRUE(phone.has_no_call());
}

TEST_F(raw_datagrams, what_cannot_be_understood_is_refused_and_neither_rings_nor_changes_the_call) {
    const std::string tag = call(
        {.method = "INVITE", .call_id = "call", .more = {"Content-Type: application/sdp"}, .body = offer});
    ASSERT_TRUE(phone.has_one_call());
    // For a 400 or 505 the default header and value demand that there is no Unsupported header.
    // Requests within the call in progress carry its tag and the rising CSeq numbers 2, 3 and 4;
    // the others have another Call-ID and no tag.
    const struct {
        request_text request;
        int status;
        std::string header = "Unsupported"; // and its value; by default it has none
        std::string value = {};
    } cases[] = {
        {{.method = "INVITE",
          .call_id = "long",
          .more = sdp_type,
          .body = offer,
          .length = std::to_string(offer.size() + 10)},
         400},
        {{.method = "INVITE", .call_id = "negative", .more = sdp_type, .body = offer, .length = "-1"}, 400},
        {{.method = "INVITE",
          .call_id = "twice",
          .more = {"Content-Type: application/sdp", "Content-Length: 0"},
          .body = offer},
         400},
        {{.method = "INVITE", .call_id = "typed", .more = {"Content-Type: text/plain"}, .body = "hello"},
         415,
         "Accept",
         "application/sdp"},
        {{.method = "INVITE",
          .call_id = "required",
          .more = {"Content-Type: application/sdp", "Require: 100rel"},
          .body = offer},
         420,
         "Unsupported",
         "100rel"},
        {{.method = "INVITE",
          .call_id = "call",
          .cseq = 2,
          .more = {"Content-Type: text/plain"},
          .body = "hold",
          .to_tag = tag},
         415,
         "Accept",
         "application/sdp"},
        {{.method = "BYE", .call_id = "call", .cseq = 3, .more = {"Require: foo"}, .to_tag = tag},
         420,
         "Unsupported",
         "foo"},
        {{.method = "OPTIONS", .call_id = "asked", .more = {"Require: timer"}}, 420, "Unsupported", "timer"},
        {{.method = "OPTIONS", .call_id = "future", .version = "SIP/7.0"}, 505},
        {{.method = "INVITE", .call_id = "future", .version = "SIP/7.0", .more = sdp_type, .body = offer},
         505},
        {{.method = "BYE", .call_id = "call", .cseq = 4, .version = "SIP/7.0", .to_tag = tag}, 505},
    };
    for (const auto& [request, status, header, value] : cases) {
        send(request);
        const std::string response = next();
        EXPECT_EQ(status_of(response), status) << request.call_id;
        EXPECT_EQ(header_of(response, header), value) << request.call_id;
        // Without its ACK the refusal of an INVITE would be repeated, and the next turn could read
        // the repeat as its own answer.
        if (request.method == "INVITE")
            acknowledge(request, response);
        // A call that rang or changed would have shown at the gateway before the response.
        EXPECT_EQ(phone.hardware().state("channels"), "ulaw:on") << request.call_id;
    }
    // answers() dropped the texts up to CONNECTED, the first ring among them, so a ci( or rg found
    // here would come from one of the refused requests.
    for (const std::string& text : phone.told())
        EXPECT_FALSE(text.starts_with("ci(") || text.starts_with("rg")) << text;

    // Higher than the numbers used above, since SIP has a request refused when its CSeq number is
    // below the last one in its dialog.
    send({.method = "BYE", .call_id = "call", .cseq = 5, .to_tag = tag});
    EXPECT_EQ(status_of(next()), 200);
    EXPECT_TRUE(phone.has_no_call());
}

// A forking proxy may bring one INVITE by two ways, under two branches (RFC 3261, section 8.2.2.2).
TEST_F(raw_datagrams, a_copy_of_a_ringing_invite_by_another_way_is_refused_482_and_the_call_goes_on) {
    const request_text invite{.method = "INVITE", .call_id = "forked", .more = sdp_type, .body = offer};
    send(invite);
    EXPECT_EQ(status_of(next()), 100);
    EXPECT_EQ(status_of(next()), 180);
    ASSERT_TRUE(phone.says("ci(stranger,"));
    ASSERT_TRUE(phone.says("rg"));
    ASSERT_TRUE(phone.has_channels("none:off"));

    for (const std::string_view branch : {"forked-way-2", "forked-way-3"}) {
        request_text copy = invite;
        // Call-ID, From tag and CSeq stay the same and the branch alone differs; that marks the
        // copy as the same request by another way, not as a repeat or a new call.
        copy.branch = branch;
        send(copy);
        const std::string refusal = next();
        EXPECT_TRUE(refusal.starts_with("SIP/2.0 482 Loop Detected\r\n")) << refusal;
        EXPECT_NE(header_of(refusal, "Via").find(branch), std::string::npos) << refusal;
        acknowledge(copy, refusal);
    }
    // Both refusals were acknowledged, so a second of silence shows that neither is repeated and
    // that the copies got no 180.
    EXPECT_EQ(stranger.receive(1s), std::nullopt);
    EXPECT_EQ(phone.hardware().state("channels"), "none:off");
    for (const std::string& text : phone.told())
        EXPECT_FALSE(text.starts_with("ci(") || text.starts_with("rg")) << "rings once, not " << text;

    phone.send({"hd"});
    ASSERT_TRUE(phone.says("CONNECTED"));
    const std::string ok = next();
    EXPECT_EQ(status_of(ok), 200);
    acknowledge(invite, ok);
    EXPECT_TRUE(phone.has_one_call());
    send({.method = "BYE", .call_id = "forked", .cseq = 2, .to_tag = to_tag_of(ok)});
    EXPECT_EQ(status_of(next()), 200);
    EXPECT_TRUE(phone.has_no_call());
}

// Its sender acknowledges the refusal in the version that it speaks, and the refusal goes no more.
TEST_F(raw_datagrams, the_ack_of_a_505_in_another_version_ends_its_repeats) {
    const request_text invite{
        .method = "INVITE", .call_id = "future", .version = "SIP/7.0", .more = sdp_type, .body = offer};
    send(invite);
    const std::string refusal = next();
    ASSERT_EQ(status_of(refusal), 505);
    // No branch is given, so text() makes z9hG4bKfuture-1 as it did for the INVITE, and the ACK
    // matches it.
    send({.method = "ACK", .call_id = "future", .version = "SIP/7.0", .to_tag = to_tag_of(refusal)});
    // Over UDP a refusal without its ACK is first repeated after half a second by default, so two
    // seconds would show it.
    EXPECT_EQ(stranger.receive(2s), std::nullopt);
    EXPECT_TRUE(phone.has_no_call());
}

// Whoever learns the Call-ID and the caller's tag of a call still lacks ours (RFC 3261, section 12.2.2). Only
// a CANCEL may come without it, while the call rings.
TEST_F(raw_datagrams, a_request_without_our_tag_belongs_to_no_call_whoever_sends_it) {
    support::capture wire;
    const std::string tag = call({.method = "INVITE", .call_id = "call", .more = sdp_type, .body = offer});
    ASSERT_TRUE(wire.flows({.to = 7000}));

    support::udp_peer intruder{stranger_port, "127.0.0.2"};
    const auto answer_to = [&](const request_text& request) {
        send(request, intruder);
        return status_of(next(intruder));
    };
    const std::string via = "127.0.0.2:5999";
    // A new call, which waits behind the one in progress.
    const request_text invite{.method = "INVITE",
                              .call_id = "call",
                              .cseq = 2,
                              .via = via,
                              .more = sdp_type,
                              .body = offer_at("127.0.0.2", 7100)};
    EXPECT_EQ(answer_to(invite), 100);
    EXPECT_EQ(status_of(next(intruder)), 180);
    // The intruder's offer names port 7100, so voice there would mean that it had drawn the call
    // to itself.
    EXPECT_TRUE(wire.stays_quiet({.to = 7100}));
    EXPECT_EQ(answer_to({.method = "REFER",
                         .call_id = "call",
                         .cseq = 3,
                         .via = via,
                         .more = {"Refer-To: <sip:900@127.0.0.1>"}}),
              400);
    EXPECT_EQ(answer_to({.method = "BYE", .call_id = "call", .cseq = 4, .via = via}), 481);

    // CSeq 2 gives the CANCEL the INVITE's branch, z9hG4bKcall-2, and so it finds the ringing call
    // without a tag. Its own 200 comes first, then the 487 that ends the INVITE and needs an ACK.
    EXPECT_EQ(answer_to({.method = "CANCEL", .call_id = "call", .cseq = 2, .via = via}), 200);
    const std::string refusal = next(intruder);
    EXPECT_EQ(status_of(refusal), 487);
    acknowledge(invite, refusal, intruder);
    EXPECT_TRUE(phone.has_one_call());
    EXPECT_TRUE(wire.flows({.to = 7000}));

    send({.method = "BYE", .call_id = "call", .cseq = 2, .to_tag = tag});
    EXPECT_EQ(status_of(next()), 200);
    EXPECT_TRUE(phone.has_no_call());
    // An agent that obeyed the REFER would have sent an INVITE from its port 6100.
    EXPECT_EQ(wire.count({.from = 6100, .beginning = "INVITE "}), 0) << "nothing was dialled";
}

} // namespace
} // namespace agent
