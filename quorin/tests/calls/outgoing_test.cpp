#include "fixture/call_rig.h"

namespace quorin {
namespace {

using namespace testing;

struct outgoing : call_test {
    far_party dial(std::string_view number = "200") {
        user("hd");
        far_party callee = dialled(number);
        ui();
        return callee;
    }
};

TEST_F(outgoing, a_call_is_placed_answered_and_hung_up) {
    start_registered();
    user("hd");
    EXPECT_EQ(ui(), (texts{"dial", "dl"}));
    user("RPID Front desk");
    far_party callee = dialled("200#");
    EXPECT_EQ(ui(), (texts{"T_OB_DTMF 0", "ss", "display CONNECTING 200"}));

    const sip_text& invite = callee.agent_invite;
    EXPECT_EQ(invite.uri(), "sip:200@127.0.0.1:5070;transport=udp");
    EXPECT_EQ(invite.header("To"), "<sip:200@127.0.0.1:5070>");
    EXPECT_THAT(invite.header("From"), StartsWith("<sip:100@127.0.0.1:5070>;user=phone;tag="));
    EXPECT_THAT(invite.header("Via"), HasSubstr(";rport;branch=z9hG4bK"));
    EXPECT_EQ(invite.header("CSeq"), "2 INVITE");
    EXPECT_THAT(invite.header("Contact"), StartsWith("<sip:100@127.0.0.1"));
    EXPECT_EQ(invite.header("Allow"),
              "INVITE, ACK, BYE, CANCEL, OPTIONS, NOTIFY, REFER, REGISTER, MESSAGE, INFO, SUBSCRIBE");
    EXPECT_EQ(invite.header("Remote-Party-ID"),
              "\"Front desk\"<sip:100@127.0.0.1>;party=calling;screen=no;privacy=off");
    EXPECT_THAT(invite.body(), HasSubstr("m=audio 4000 RTP/AVP 0 8"));

    callee.respond(180);
    EXPECT_EQ(ui(), texts{"wt"});
    callee.respond(200, callee.sdp());
    EXPECT_EQ(expect("ACK sip:200@127.0.0.1:5070").header("CSeq"), "2 ACK");
    EXPECT_EQ(ui(), (texts{"ss", "callstate 200,,0", "SCRI", "LED:OFF", "CONNECTED"}));
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});
    EXPECT_EQ(gateway().sessions().at(0).remote(), callee.rtp_address());

    const int64_t start = platform::wall_time();
    pass(65s);
    user("hu");
    const sip_text bye = expect_request(callee, "BYE");
    EXPECT_EQ(bye.header("CSeq"), "3 BYE");
    EXPECT_EQ(bye.parameter("To", "tag"), callee.tag);
    EXPECT_EQ(ui(), (texts{"idle", "SCRI", "LED:OFF", "CDR O 200 \"\" " + std::to_string(start) + " 65"}));
    EXPECT_TRUE(nothing_is_left());
}

TEST_F(outgoing, smoke) {
    start_registered();
    far_party bob = answered("bob");
    press(":hold", bob);
    press(":hold", bob);
    hang_up(bob);
    EXPECT_TRUE(nothing_is_left());
}

} // namespace
} // namespace quorin
