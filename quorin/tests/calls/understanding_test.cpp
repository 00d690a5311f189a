/*
 * Plays the far side of SIP calls against the agent and checks how it takes messages that are
 * malformed, incomplete or ask for something it does not support. The tests build a well-formed
 * message, spoil one detail of its text, send it, and then compare the answer with the call state,
 * the user interface and the gateway. A test that sets up a call or registration does so first,
 * because the point is often that a refused message leaves it as it was. The last two tests cover
 * unusual forms that must still be accepted.
 */
#include "fixture/call_rig.h"
#include "platform/text.h"

namespace quorin {
namespace {

using namespace testing;
using platform::replace_all;

// A part of the text that the test changes; the far side writes the Content-Length last.
std::string with_length(const far_request& request, std::string_view length) {
    // The search runs backwards because a request may carry another Content-Length among its extra
    // headers. From "Content-Length: 5\r\n\r\nhello" the part after the first newline is
    // "\r\nhello", and dropping two characters leaves the untouched body to go behind the new
    // length.
    const std::string text = request.text();
    const size_t start = text.rfind("Content-Length: ");
    return text.substr(0, start) + "Content-Length: " + std::string(length) + "\r\n\r\n" +
           std::string(platform::after(std::string_view(text).substr(start), '\n').substr(2));
}

// The SDP is the second part, behind a plain text one, so a reader that looks only at the first
// part does not find it.
std::string multipart(std::string_view sdp, std::string_view type = "application/sdp") {
    return "--b\r\nContent-Type: text/plain\r\n\r\nhello\r\n--b\r\nContent-Type: " + std::string(type) +
           "\r\n\r\n" + std::string(sdp) + "\r\n--b--\r\n";
}

constexpr const char* mixed_type = "Content-Type: multipart/mixed;boundary=b";

struct understanding : call_test {
    far_party connect() {
        start_registered();
        return answered("bob");
    }

    // What the agent sends back for the text; empty when it sends nothing.
    std::vector<sip_text> answer_to(std::string_view text) {
        send(text);
        return sent();
    }
};

// Two parties are needed: eve sends new calls while bob's is up, and bob sends requests within his
// own call. Each row must be refused without touching that call.
TEST_F(understanding, what_cannot_be_understood_is_refused_and_changes_nothing) {
    far_party bob = connect();
    far_party eve(*this, "eve");
    const std::string offer = eve.sdp();
    const auto invite = [&](header_lines more, std::string body) {
        return eve.make_request("INVITE", std::move(more), std::move(body));
    };
    // Each row spoils one thing. With "Require: replaces,timer" and "require: Path" the answer
    // must name "timer, Path": both headers count whatever their case, and the supported extension
    // is left out.
    const struct {
        const char* what;
        std::string text;
        int status;
        // The default splits into the name "Unsupported" and an empty value, so a row that names
        // no header also checks that the response lists no extension.
        std::string header = "Unsupported: "; // a header of the response, and its value; by default none
    } cases[] = {
        {"a length beyond the datagram",
         with_length(invite({sdp_type}, offer), std::to_string(offer.size() + 1)), 400},
        {"a length beyond the datagram under the type of a digit",
         with_length(invite({"Content-Type: audio/telephone-event"}, offer),
                     std::to_string(offer.size() + 1)),
         400},
        {"a negative length", with_length(invite({sdp_type}, offer), "-1"), 400},
        {"a length that is no number", with_length(invite({sdp_type}, offer), "12a"), 400},
        {"two lengths", invite({sdp_type, "Content-Length: 7"}, offer).text(), 400},
        {"a body of another type", invite({"Content-Type: text/plain"}, "hello").text(), 415,
         "Accept: application/sdp"},
        {"parts without SDP", invite({mixed_type}, multipart("hello", "text/html")).text(), 415,
         "Accept: application/sdp"},
        {"an extension", invite({sdp_type, "Require: 100rel"}, offer).text(), 420, "Unsupported: 100rel"},
        {"extensions beside one that we know",
         invite({sdp_type, "Require: replaces,timer", "require: Path"}, offer).text(), 420,
         "Unsupported: timer, Path"},
        {"a hold in a body of another type",
         bob.make_request("INVITE", {"Content-Type: text/plain"}, "x").text(), 415,
         "Accept: application/sdp"},
        {"a hang-up with an extension", bob.make_request("BYE", {"Require: foo"}).text(), 420,
         "Unsupported: foo"},
        {"a hang-up with two lengths", bob.make_request("BYE", {"Content-Length: 1"}).text(), 400},
        {"a question with an extension", far_request{.method = "OPTIONS", .more = {"Require: 100rel"}}.text(),
         420, "Unsupported: 100rel"},
    };
    for (const auto& [what, text, status, header] : cases) {
        const std::vector<sip_text> answers = answer_to(text);
        ASSERT_THAT(answers, SizeIs(1)) << what;
        EXPECT_EQ(answers.front().status(), status) << what;
        EXPECT_NE(answers.front().parameter("To", "tag"), "") << what;
        const std::string name(platform::before(header, ':'));
        EXPECT_EQ(answers.front().header(name), platform::after(header, ' ')) << what;
        // A final response to an INVITE is repeated until its ACK comes, and a repeat would be
        // counted among the answers to the next row. BYE and OPTIONS have no ACK.
        if (answers.front().header("CSeq").ends_with("INVITE"))
            (eve.owns(answers.front()) ? eve : bob).ack(answers.front());
    }
    EXPECT_THAT(ui(), IsEmpty());
    EXPECT_EQ(state(), LS_CONNECTED);
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});
    EXPECT_THAT(gateway().sessions(), SizeIs(1));
    // The refused BYEs must not have ended the call, so it can still be hung up in the usual way.
    hang_up(bob);
}

// With the call's tags it is still no request of the call: the user's hold goes at once.
TEST_F(understanding, an_invite_in_another_version_holds_up_no_reinvite_of_ours) {
    far_party bob = connect();
    const std::string reinvite = bob.make_request("INVITE", {sdp_type}, bob.hold_sdp()).text();
    // The leading space and the line end confine the change to the request line; a Via header has
    // a slash after its "SIP/2.0".
    const std::vector<sip_text> answers = answer_to(replace_all(reinvite, " SIP/2.0\r\n", " SIP/7.0\r\n"));
    ASSERT_THAT(answers, SizeIs(1));
    EXPECT_EQ(answers.front().status(), 505);
    EXPECT_EQ(state(), LS_CONNECTED);
    press(":hold", bob);
    EXPECT_EQ(state(), LS_HOLDING);
}

// Both spoilt forms would bring a 400 or a 420 for the requests of the first test. For these
// methods the fault must not draw out an answer that the sound request would not get.
TEST_F(understanding, what_is_never_answered_stays_unanswered_however_it_is_written) {
    start_registered();
    for (const char* method : {"REGISTER", "SUBSCRIBE", "UPDATE", "NOTIFY", "ACK"}) {
        const far_request request{.method = method, .call_id = method, .more = {"Event: presence"}};
        send(with_length(request, "-1"));
        send(replace_all(request.text(), "Event", "Require: foo\r\nEvent"));
    }
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(understanding, a_response_or_an_ack_of_a_wrong_length_is_dropped) {
    start_registered();
    user("hd");
    far_party callee = dialled("200");
    const std::string ok = make_response(callee.agent_invite, 200, {sdp_type}, callee.sdp());
    // Puts a 1 before the length, so that 150 would become 1150, more than the datagram holds.
    send(replace_all(ok, "Content-Length: ", "Content-Length: 1"));
    pass(600ms);
    EXPECT_EQ(expect("INVITE").text, callee.agent_invite.text); // it is still waiting
    send(ok);
    expect("ACK");
    EXPECT_EQ(state(), LS_CONNECTED);
    user("hu");
    answer(expect("BYE"), 200);

    far_party bob = ringing("bob");
    user("hd");
    const sip_text answered = expect("SIP/2.0 200");
    // Built by hand from the headers of the 200, so that the wrong length is all that keeps it
    // from counting: it announces nine bytes and has no body.
    send(replace_all(far_request{.method = "ACK",
                                 .from = answered.header("From"),
                                 .to = answered.header("To"),
                                 .call_id = bob.call_id,
                                 .cseq = answered.cseq()}
                         .text(),
                     "Content-Length: 0", "Content-Length: 9"));
    pass(500ms);
    expect("SIP/2.0 200"); // repeated: the ACK did not count
    bob.ack(answered);
    // Long enough for another repeat of the 200, so silence shows that the sound ACK ended them.
    pass(2s);
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(understanding, an_offer_among_other_parts_and_a_repeated_length_are_understood) {
    start_registered();
    far_party bob(*this, "bob");
    const std::string body = multipart(bob.sdp());
    const std::string length = std::to_string(body.size());
    // The request now has two Content-Length headers with the same value. That is accepted, while
    // two that differ get a 400.
    send(bob.make_request("INVITE", {mixed_type, "Content-Length: " + length}, body).text());
    expect_ringing(bob);
    EXPECT_THAT(ui(), Contains(StartsWith("ci(bob,")));
    user("hd");
    EXPECT_THAT(expect_final(bob, 200).body(), HasSubstr("m=audio 4000 RTP/AVP 0"));
    // The address can only come from the SDP, which proves that the second part was read.
    EXPECT_EQ(gateway().sessions().at(0).remote(), bob.rtp_address());

    send(far_request{.method = "OPTIONS", .more = {"Require: replaces"}});
    expect("SIP/2.0 200");
}

// Earlier builds send an RFC 2833 event in an INFO only up to the first NUL of its four bytes.
TEST_F(understanding, a_digit_from_another_telephone_of_ours_still_counts) {
    far_party bob = connect();
    const std::string sent_by_us =
        replace_all(bob.make_request("INFO", {"Content-Type: audio/telephone-event"}, "\x05\x8a").text(),
                    "Content-Length: 2", "Content-Length: 4");
    send(sent_by_us);
    EXPECT_EQ(expect("SIP/2.0 200").cseq(), bob.cseq);
    EXPECT_EQ(ui(), texts{"DTMF 0"});
}

} // namespace
} // namespace quorin
