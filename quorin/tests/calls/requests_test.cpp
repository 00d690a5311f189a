/*
 * Sends the agent requests that belong to no call and checks both the SIP answer and the text for
 * the user interface. OPTIONS and MESSAGE are answered according to the number they address, and a
 * message summary in a NOTIFY becomes a lamp text. Methods and events that the agent does not
 * handle must get no answer at all.
 */
#include "fixture/call_rig.h"

namespace quorin {
namespace {

using namespace testing;

struct requests : call_test {
    texts summary(const std::string& body) {
        send(far_request{
            .method = "NOTIFY",
            .cseq = ++count,
            .more = {"Event: message-summary;id=1", "Content-Type: application/simple-message-summary"},
            .body = body});
        EXPECT_THAT(expect("SIP/2.0 200").header("Date"), EndsWith(" GMT"));
        return ui();
    }

    // Raised before each use, so that no two requests numbered from it share a CSeq.
    int count = 0;
};

TEST_F(requests, options_are_answered_for_our_numbers_only) {
    start_registered();
    send(far_request{.method = "OPTIONS"});
    const sip_text ok = expect("SIP/2.0 200");
    EXPECT_THAT(ok.header("Allow"), StartsWith("INVITE, ACK, BYE"));
    EXPECT_THAT(ok.header("Contact"), StartsWith("<sip:100@"));
    EXPECT_NE(ok.parameter("To", "tag"), "");
    send(far_request{.method = "OPTIONS", .uri = "sip:999@127.0.0.1", .cseq = 2});
    expect("SIP/2.0 404");
    // A URI without a user part is malformed for this purpose and gets 400, unlike the unknown
    // number above.
    send(far_request{.method = "OPTIONS", .uri = "sip:127.0.0.1", .cseq = 3});
    expect("SIP/2.0 400");
}

TEST_F(requests, other_methods_and_events_are_never_answered) {
    start_registered();
    for (const char* method : {"UPDATE", "PRACK", "SUBSCRIBE", "REGISTER", "NOTIFY"})
        send(far_request{.method = method, .cseq = ++count, .more = {"Event: presence"}});
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(requests, a_message_summary_sets_the_lamp) {
    start_registered();
    // The NOTIFY is answered even while the lamp is disabled, but the user interface hears
    // nothing.
    EXPECT_THAT(summary("Messages-Waiting: yes\r\nVoice-Message: 2/8\r\n"), IsEmpty());
    agent.phone.mwi = true;
    // Only the count before the slash matters: 2/8 gives MWI2, and 0/3 below turns the lamp off
    // despite "yes".
    EXPECT_EQ(summary("\r\nMessages-Waiting: yes\r\nVoice-Message: 2/8\r\n"), texts{"MWI2"});
    // Without a count, "yes" stands for one message. In the next case "no" wins over a count of 3.
    EXPECT_EQ(summary("messages-waiting: YES\r\n"), texts{"MWI1"});
    EXPECT_EQ(summary("Messages-Waiting: no\r\nVoicemail: 3/0"), texts{"MWI"});
    EXPECT_EQ(summary("Messages-Waiting: yes\r\nVoicemail: 0/3\r\n"), texts{"MWI"});
    EXPECT_THAT(summary(""), IsEmpty());
    gi_mul_svr = true;
    first_account().i_id = 3;
    EXPECT_EQ(summary("Voice-Message: 12/0\n"), texts{"LINE2 MWI12"});
}

TEST_F(requests, a_message_keeps_its_lines_but_its_sender_adds_none) {
    start_registered({"--u2", "101"});
    far_request message{.method = "MESSAGE",
                        .from = "<sip:eve%0AD900@127.0.0.1>;tag=1",
                        .more = {"Content-Type: text/plain"},
                        .body = "two\nlines"};
    send(message);
    expect("SIP/2.0 200");
    // The escaped line break in the sender's name has become a space, while the one in the body is
    // kept.
    EXPECT_EQ(ui(), texts{"MSG eve D900 0 two\nlines"});

    gi_mul_num = true;
    send(far_request{.method = "MESSAGE",
                     .to = "<sip:101@127.0.0.1>",
                     .cseq = 2,
                     .more = {"Content-Type: text/plain", "Message-ID: 7"},
                     .body = std::string(2000, 'x')});
    expect("SIP/2.0 200");
    // The 2000 characters are cut so that the whole text, prefix included, has 1023.
    EXPECT_THAT(ui(), ElementsAre(AllOf(StartsWith("MSG#2 bob 7 xx"), SizeIs(1023))));

    message.cseq = 3;
    message.uri = "sip:999@127.0.0.1";
    send(message);
    expect("SIP/2.0 400");
    send(far_request{.method = "MESSAGE", .cseq = 4});
    expect("SIP/2.0 400");
}

} // namespace
} // namespace quorin
