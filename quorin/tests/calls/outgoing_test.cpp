/*
 * Follows calls that the agent places, from the typed number to the CDR, and checks the requests
 * on the wire, the messages to the screen and the state of the gateway. A far_party is built from
 * the agent's INVITE and answers that very request, so a test that draws a new INVITE must store
 * it in agent_invite or build a new far_party before it responds again. Time is simulated: pass()
 * and await() move the clock, which lets tests check timers to within milliseconds. Many tests end
 * with nothing_is_left(), which fails if a call outlives its end.
 */
#include "fixture/call_rig.h"

namespace quorin {
namespace {

using namespace testing;

// Without a "qop" the digest takes no client nonce, so the response to this challenge is the same
// in every run and can be compared with a fixed hash.
const std::string proxy_challenge = R"(Proxy-Authenticate: Digest realm="r", nonce="n")";

struct outgoing : call_test {
    // Lifts the receiver, dials and throws away the screen messages up to then, so a test's first
    // ui() begins with what the callee's response causes.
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
    // The final "#" only ends the number and does not reach the Request-URI, the To header or the
    // screen.
    far_party callee = dialled("200#");
    EXPECT_EQ(ui(), (texts{"T_OB_DTMF 0", "ss", "display CONNECTING 200"}));

    const sip_text& invite = callee.agent_invite;
    EXPECT_EQ(invite.uri(), "sip:200@127.0.0.1:5070;transport=udp");
    EXPECT_EQ(invite.header("To"), "<sip:200@127.0.0.1:5070>");
    EXPECT_THAT(invite.header("From"), StartsWith("<sip:100@127.0.0.1:5070>;user=phone;tag="));
    EXPECT_THAT(invite.header("Via"), HasSubstr(";rport;branch=z9hG4bK"));
    // The numbers of this dialogue run on from here: the ACK repeats 2, as an ACK must, and the
    // BYE takes 3.
    EXPECT_EQ(invite.header("CSeq"), "2 INVITE");
    EXPECT_THAT(invite.header("Contact"), StartsWith("<sip:100@127.0.0.1"));
    EXPECT_EQ(invite.header("Allow"),
              "INVITE, ACK, BYE, CANCEL, OPTIONS, NOTIFY, REFER, REGISTER, MESSAGE, INFO, SUBSCRIBE");
    // The display name comes from the RPID command given before the number.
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

    // Read at the moment of the answer, because the CDR counts from there and not from the
    // dialling. The 65 s that follow are its last field.
    const int64_t start = platform::wall_time();
    pass(65s);
    user("hu");
    const sip_text bye = expect_request(callee, "BYE");
    EXPECT_EQ(bye.header("CSeq"), "3 BYE");
    EXPECT_EQ(bye.parameter("To", "tag"), callee.tag);
    EXPECT_EQ(ui(), (texts{"idle", "SCRI", "LED:OFF", "CDR O 200 \"\" " + std::to_string(start) + " 65"}));
    EXPECT_TRUE(nothing_is_left());
}

TEST_F(outgoing, dialled_text_becomes_a_clean_target) {
    start_registered();
    // One trailing "#" is dropped unless it is the whole text, and any other is escaped: "1#2#"
    // becomes "1%232". A leading "_" asks for an anonymous call and is not dialled. Typed escapes
    // stay escaped, so "%0D%0A" never turns into a line break in a header. The scheme and the
    // password of a full address are left out.
    const std::pair<const char*, const char*> cases[] = {
        {"#", "sip:%23@127.0.0.1:5070"},
        {"1#2#", "sip:1%232@127.0.0.1:5070"},
        {"_555", "sip:555@127.0.0.1:5070"},
        {"555@127.0.0.1:5070", "sip:555@127.0.0.1:5070"},
        {"sip:555", "sip:555@127.0.0.1:5070"},
        {"1%0D%0AX", "sip:1%0D%0AX@127.0.0.1:5070"},
        {"sips:555:pin@127.0.0.1:5070", "sip:555@127.0.0.1:5070"},
    };
    for (const auto& [typed, uri] : cases) {
        far_party callee = dial(typed);
        EXPECT_EQ(callee.agent_invite.uri(), uri + std::string(";transport=udp"));
        // Compared with a condition, so the check works both ways: "_555" must be anonymous and
        // every other case must not be.
        EXPECT_EQ(callee.agent_invite.header("From").starts_with("Anonymous <sip:anonymous@127.0.0.1>"),
                  *typed == '_');
        // Without a provisional response the CANCEL would have to wait.
        callee.respond(100);
        user("hu");
        expect_request(callee, "CANCEL");
    }
}

TEST_F(outgoing, a_call_that_cannot_be_placed_leaves_the_line_dialling) {
    start_registered();
    user("hd");
    ui();
    gateway().refuse(MG_OPEN_CHANNEL);
    user("200");
    EXPECT_EQ(ui(), (texts{"T_OB_DTMF 0", "ss", "display LINE ERROR", "bz"}));
    // The second attempt fails earlier than the first: it shows the missing registration and no
    // "T_OB_DTMF 0".
    first_account().state = ALIAS_UNREGISTERED;
    user("200");
    EXPECT_EQ(ui(), (texts{"ss", "display NOT REGISTERED", "bz"}));
    // A failed attempt keeps the line in LS_DIAL, which is why "200" could be typed again without
    // another "hd".
    EXPECT_EQ(state(), LS_DIAL);
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_TRUE(nothing_is_left());
}

TEST_F(outgoing, a_refusal_shows_its_own_reason_until_the_line_goes_idle) {
    accepts_registers = true;
    start_registered();
    // The reason depends on the status: 404 and 484 have texts of their own, while 503 and 305
    // share the busy one. The 305 is not followed to another address.
    const std::pair<int, const char*> cases[] = {{486, "LINE BUSY"}, {404, "VACANT NUMBER"},
                                                 {503, "LINE BUSY"}, {484, "PARTIAL DIAL"},
                                                 {305, "LINE BUSY"}, {408, "NO ANSWER"}};
    for (const auto& [status, reason] : cases) {
        dial().respond(status);
        expect("ACK");
        // The start and the duration are 0 since the call was never answered.
        EXPECT_EQ(ui(), (texts{std::string("display ") + reason, "bz", "CDR O 200 \"\" 0 0"})) << status;
        EXPECT_TRUE(nothing_is_left());
        // The refusal is still shown after 29 s and gone after 31 s, so the time-out lies between
        // the two. The line is then idle, as the next round's "hd" needs.
        pass(29s);
        EXPECT_EQ(state(), LS_REMOTE_BUSY);
        pass(2s);
        EXPECT_THAT(ui(), Contains("idle"));
    }
}

// Nobody has heard it, so no CANCEL goes.
TEST_F(outgoing, an_invite_without_any_response_is_repeated_and_then_the_account_registers_again) {
    start_registered();
    const far_party callee = dial();
    // The gap starts at 500 ms and doubles with each repeat: 500, then 500 + 1000 = 1500, then
    // 1500 + 2000 = 3500, up to 31,500. The transaction gives up at 64 × 500 = 32,000 ms, when the
    // REGISTER goes out.
    for (const int after : {500, 1500, 3500, 7500, 15'500, 31'500})
        EXPECT_NEAR(await("INVITE").at - callee.agent_invite.at, after, 10);
    EXPECT_NEAR(await("REGISTER").at - callee.agent_invite.at, 32'000, 10);
    EXPECT_EQ(ui(), (texts{"display CALL END", "bz", "CDR O 200 \"\" 0 0"}));
    pass(1min);
    // A further minute brings neither another INVITE nor a late CANCEL.
    EXPECT_THAT(sent(), Each(Property(&sip_text::method, "REGISTER")));
    EXPECT_TRUE(nothing_is_left());
}

TEST_F(outgoing, ringing_is_given_up_after_the_configured_time_counted_for_this_call) {
    set_keys({"CALLEE_UNANSWER_EXP=20"});
    start_registered();
    far_party first = dial();
    first.respond(180);
    // Uses up 15 of the 20 s. A timer left over from this call would cancel the second one after
    // only 5 s.
    pass(15s);
    first.respond(200, first.hold_sdp());
    expect("ACK");
    user("hu");
    expect_request(first, "BYE");

    const int64_t start = now();
    dial().respond(180);
    EXPECT_NEAR(await("CANCEL").at - start, 20'000, 10);
    EXPECT_EQ(state(), LS_CALL_END);
}

TEST_F(outgoing, early_media_are_heard_and_the_answer_may_come_from_elsewhere) {
    start_registered();
    far_party announcer = dial();
    announcer.respond(183, announcer.sdp(), {"Record-Route: <sip:10.0.0.1;lr>"});
    EXPECT_EQ(ui(), texts{"ss"});
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});
    EXPECT_EQ(gateway().sessions().at(0).remote(), announcer.rtp_address());

    // Built from the same INVITE but with its own tag, so its 200 opens a second dialogue beside
    // the announcer's.
    far_party callee(*this, announcer.agent_invite);
    callee.user = "other";
    callee.respond(200, callee.sdp(),
                   {"Record-Route: <sip:10.0.0.2;lr>", "Record-Route: <sip:127.0.0.1:5070;lr>"});
    const sip_text ack = expect("ACK sip:other@");
    EXPECT_EQ(ack.headers("Route"), (texts{"<sip:127.0.0.1:5070;lr>", "<sip:10.0.0.2;lr>"}));
    EXPECT_EQ(ack.parameter("To", "tag"), callee.tag);
    // The voice has to move from the announcer to whoever answered.
    EXPECT_EQ(gateway().sessions().at(0).remote(), callee.rtp_address());
    hang_up(callee);
    EXPECT_EQ(state(), LS_CALL_END);
}

TEST_F(outgoing, the_ack_has_the_invites_number_and_is_repeated_for_a_repeated_200) {
    start_registered({"--obddtmf", "2"});
    far_party callee = dial();
    callee.respond(183, callee.sdp());
    user("7");
    // The INFO takes number 3 while the INVITE is still open. The ACK must go back to the INVITE's
    // 2, and the BYE then goes on with 4.
    EXPECT_EQ(expect_request(callee, "INFO").cseq(), 3);
    callee.respond(200); // the SDP of the 183 holds
    const sip_text ack = expect("ACK");
    EXPECT_EQ(ack.cseq(), 2);
    callee.respond(200);
    // The whole text is compared, since a repeated 200 calls for the same ACK again and not for a
    // new one.
    EXPECT_EQ(expect("ACK").text, ack.text);
    user("hu");
    EXPECT_EQ(expect("BYE").cseq(), 4);
}

TEST_F(outgoing, an_invite_without_an_offer_passes_a_challenge_and_answers_in_the_ack) {
    start_registered();
    // Makes the INVITE go out without SDP. The offer is then the callee's, in its 200, and our
    // answer has to travel in the ACK.
    gi_invite_non_sdp = false;
    dial().respond(407, "", {proxy_challenge});
    expect("ACK");
    // The challenge brought a new INVITE, so the callee is built from that one and not from the
    // refused one.
    far_party callee(*this, expect("INVITE"));
    EXPECT_EQ(callee.agent_invite.body(), "");
    callee.respond(200, callee.sdp());
    EXPECT_THAT(expect("ACK").body(), HasSubstr("m=audio 4000 RTP/AVP 0"));
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});
}

TEST_F(outgoing, an_answer_that_cannot_be_used_is_ended_on_the_wire) {
    start_registered();
    for (const char* body : {"", "no SDP"}) {
        far_party callee = dial();
        callee.respond(200, body);
        // A 200 must be acknowledged even if its body is useless. Only then can the BYE end the
        // dialogue that it opened.
        expect("ACK");
        expect_request(callee, "BYE");
        EXPECT_EQ(state(), LS_REMOTE_BUSY);
        EXPECT_TRUE(nothing_is_left());
        // The line is still in LS_REMOTE_BUSY, and the next round has to start from a line that is
        // down.
        user("hu");
    }
}

TEST_F(outgoing, a_cancelled_invite_is_not_repeated_and_a_200_that_crosses_the_cancel_is_ended) {
    start_registered();
    far_party callee = dial();
    callee.respond(100);
    user("hu");
    const sip_text cancel = expect_request(callee, "CANCEL");
    // A CANCEL is matched to its INVITE by the branch in the Via and by the number in the CSeq, so
    // both must be those of the INVITE.
    EXPECT_EQ(cancel.header("Via"), callee.agent_invite.header("Via"));
    EXPECT_EQ(cancel.header("CSeq"), "2 CANCEL");
    EXPECT_EQ(ui(), (texts{"idle", "SCRI", "LED:OFF", "CDR O 200 \"\" 0 0"}));
    pass(5s);
    EXPECT_THAT(sent(), IsEmpty());

    // The callee answered before the CANCEL reached it. The user has hung up already, so the agent
    // takes the call and ends it without a word to the screen or a second CDR.
    callee.respond(200, callee.sdp());
    expect("ACK");
    expect_request(callee, "BYE");
    EXPECT_THAT(ui(), IsEmpty());
    EXPECT_TRUE(nothing_is_left());
}

// RFC 3261 §9.1: the CANCEL waits for a provisional response, and the screen does not.
TEST_F(outgoing, a_call_given_up_before_any_response_is_cancelled_only_once_the_callee_is_heard) {
    start_registered({"-e", "3600"});
    // Each status is the first thing heard from the callee after the user has hung up. A
    // provisional one draws the CANCEL, 200 draws ACK and BYE, and 486 needs only its ACK. The 0
    // stands for a callee who stays silent.
    for (const int status : {180, 100, 200, 486, 0}) {
        far_party callee = dial();
        pass(200ms);
        user("hu");
        EXPECT_EQ(ui(), (texts{"idle", "SCRI", "LED:OFF", "CDR O 200 \"\" 0 0"})) << status;
        // The user hung up at 200 ms, yet the INVITE is repeated on schedule, since the
        // transaction goes on until someone responds.
        EXPECT_EQ(await("INVITE").at - callee.agent_invite.at, 500) << status;
        pass(2s);
        // The clock stands at 2500 ms after the INVITE. The repeat at 1500 has gone out and the
        // next is due at 3500, so exactly one is found.
        EXPECT_THAT(sent(), ElementsAre(Property(&sip_text::method, "INVITE"))) << status;

        if (status == 0) {
            pass(1min);
            EXPECT_THAT(sent(), Each(Property(&sip_text::method, "INVITE")));
        } else if (status < 200) {
            callee.respond(status);
            expect_request(callee, "CANCEL");
            callee.respond(487);
            expect("ACK");
        } else {
            callee.respond(status, status == 200 ? callee.sdp() : "");
            expect("ACK");
            if (status == 200)
                expect_request(callee, "BYE");
        }
        EXPECT_THAT(ui(), IsEmpty()) << status;
        pass(1min);
        EXPECT_THAT(sent(), IsEmpty()) << status;
        EXPECT_TRUE(nothing_is_left()) << status;
    }
}

// Whoever has seen the callee's 180 knows its tag, but our INVITE is ours to cancel.
TEST_F(outgoing, a_cancel_without_our_tag_from_the_callees_side_cancels_nothing) {
    start_registered();
    far_party callee = dial();
    callee.respond(180);
    EXPECT_EQ(ui(), texts{"wt"});
    far_party stranger = callee;
    // The copy keeps the Call-ID and the callee's tag. Only our own tag is taken away, so its
    // CANCEL matches no request that the agent has received.
    stranger.agent_tag.clear();
    stranger.request("CANCEL");
    EXPECT_EQ(expect("SIP/2.0").status(), 481);
    EXPECT_EQ(state(), LS_REMOTE_RINGING);
    // The call is still ours to give up after the 481, and the proper CANCEL goes out as usual.
    user("hu");
    expect_request(callee, "CANCEL");
}

TEST_F(outgoing, an_answer_that_holds_waits_for_the_peer_in_every_state) {
    start_registered();
    for (const int provisional : {100, 180, 183}) {
        far_party callee = dial();
        // Only the 183 brings SDP, so in that round the voice is already through when the 200
        // holds it, and in the others the channel first learns of the peer from the holding
        // answer.
        callee.respond(provisional, provisional == 183 ? callee.sdp() : "");
        callee.respond(200, callee.hold_sdp());
        expect("ACK");
        EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_OFF});
        callee.reinvite(callee.sdp());
        EXPECT_EQ(state(), LS_CONNECTED);
        EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});
        EXPECT_EQ(gateway().sessions().at(0).remote(), callee.rtp_address());
        user("hu");
        // Drops the unanswered BYE so that the next round does not find it.
        sent();
    }
}

TEST_F(outgoing, challenges_are_answered_five_times_even_in_an_anonymous_call) {
    start_registered();
    far_party callee = dial("_200");
    const sip_text first = callee.agent_invite;
    for (int count = 1; count <= 5; ++count) {
        callee.respond(407, "", {proxy_challenge});
        expect("ACK");
        // The next 407 has to answer this newest INVITE. Each one has a number one higher, 3 to 7
        // here, but the same From, tag included, and the same SDP.
        callee.agent_invite = expect("INVITE");
        EXPECT_TRUE(callee.owns(callee.agent_invite));
        EXPECT_EQ(callee.agent_invite.header("From"), first.header("From"));
        EXPECT_EQ(callee.agent_invite.cseq(), first.cseq() + count);
        EXPECT_EQ(callee.agent_invite.body(), first.body());
        // The credentials still name the account's user, although the From is anonymous.
        EXPECT_EQ(callee.agent_invite.parameter("Proxy-Authorization", "username"), "user");
    }
    // The sixth challenge is acknowledged and ends the call.
    callee.respond(407, "", {proxy_challenge});
    expect("ACK");
    EXPECT_EQ(state(), LS_REMOTE_BUSY);
}

// The hash was worked out apart from the agent, from the Request-URI.
TEST_F(outgoing, credentials_are_for_the_request_uri_as_it_goes_out) {
    start_registered();
    far_party callee = dial();
    callee.respond(407, "", {proxy_challenge});
    expect("ACK");
    callee.agent_invite = expect("INVITE");
    EXPECT_EQ(callee.agent_invite.uri(), "sip:200@127.0.0.1:5070;transport=udp");
    EXPECT_EQ(callee.agent_invite.header("Proxy-Authorization"),
              R"(Digest username="user", realm="r", nonce="n", uri="sip:200@127.0.0.1:5070;transport=udp", )"
              R"(response="4cbf9adb11f0abab12fcc3de9e07dde1")");
    // This Contact becomes the target of later requests. The BYE must go to the address with
    // "line=7", and its credentials must be worked out for that address and not for the INVITE's.
    callee.respond(200, callee.sdp(), {"Contact: <sip:200@127.0.0.1:5070;line=7>"});
    expect("ACK");

    user("hu");
    const sip_text bye = expect("BYE");
    answer(bye, 401, {R"(WWW-Authenticate: Digest realm="r", nonce="n", qop="auth")"});
    const sip_text again = expect("BYE");
    EXPECT_EQ(again.uri(), "sip:200@127.0.0.1:5070;line=7");
    EXPECT_EQ(again.parameter("Authorization", "uri"), again.uri());
}

TEST_F(outgoing, a_challenged_bye_is_sent_once_more_by_the_same_route) {
    start_registered();
    far_party callee = dial();
    callee.respond(200, callee.sdp(), {"Record-Route: <sip:127.0.0.1:5070;lr>"});
    expect("ACK");
    user("hu");
    const sip_text bye = expect("BYE");
    answer(bye, 407, {proxy_challenge});
    const sip_text again = expect("BYE");
    EXPECT_EQ(again.cseq(), bye.cseq() + 1);
    EXPECT_EQ(again.header("Route"), "<sip:127.0.0.1:5070;lr>");
    EXPECT_TRUE(again.has("Proxy-Authorization"));
    // One repeat is the limit for a BYE: a second challenge is not answered, so a server that
    // keeps refusing cannot start an endless exchange.
    answer(again, 407, {proxy_challenge});
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(outgoing, five_redirects_are_followed_and_the_caller_stays_anonymous) {
    start_registered();
    far_party callee = dial("_200");
    for (int count = 1; count <= 6; ++count) {
        const std::string moved = "sip:" + std::to_string(count) + "@127.0.0.1:5070";
        callee.respond(302, "", {"Contact: \"Moved\" <" + moved + ">"});
        expect("ACK");
        // The sixth 302 is acknowledged like the others, but no INVITE follows it.
        if (count == 6)
            break;
        callee = far_party(*this, expect("INVITE " + moved));
        EXPECT_THAT(callee.agent_invite.header("From"), StartsWith("Anonymous"));
        // Each redirect must give back the channel of the attempt before it, or the open sessions
        // would add up.
        EXPECT_EQ(gateway().open_sessions(), 1U);
        EXPECT_EQ(ui(), texts{"T_OB_DTMF 0"});
    }
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_EQ(state(), LS_REMOTE_BUSY);
    EXPECT_TRUE(nothing_is_left());
}

TEST_F(outgoing, a_flash_gives_the_call_up_for_a_new_dial_tone) {
    start_registered();
    far_party callee = dial();
    callee.respond(100);
    user("hf");
    expect_request(callee, "CANCEL");
    // The flash ends the attempt in full, CDR included, before the new dial tone is offered.
    EXPECT_EQ(ui(), (texts{"idle", "SCRI", "LED:OFF", "CDR O 200 \"\" 0 0", "dial", "dl"}));
}

TEST_F(outgoing, a_line_prefix_chooses_the_account) {
    // The second server's port must be open before the agent starts and registers there.
    listen(5071);
    set_keys({"SIP_GROUP_NUM=1", "SIP_CONTACT2_GROUP=0", "SIP_CONTACT2_DIAL_DIGITS=100",
              "SIP_CONTACT2_SERVER=127.0.0.1:5070", "SIP_CONTACT3_GROUP=0", "SIP_CONTACT3_DIAL_DIGITS=101",
              "SIP_CONTACT3_SERVER=127.0.0.1:5071"});
    start_registered({"--syscfg", "--mul-svr"});
    user("hd");
    // The digit after "#" picks the account and the rest is the number. "#2" finds the second
    // account, user 101 on port 5071, which the keys call CONTACT3. There is no third one, so "#3"
    // is refused.
    user("#3555");
    EXPECT_THAT(ui(), Contains("display NOT REGISTERED"));
    far_party callee = dialled("#2555");
    EXPECT_EQ(callee.agent_invite.port, 5071);
    EXPECT_EQ(callee.agent_user, "101");
    callee.respond(200, callee.sdp());
    EXPECT_THAT(ui(), IsSupersetOf({"display CONNECTING 555", "LINEX NOPEND", "LINE2 USED 555"}));
    user("hu");
    // The CDR keeps the text as it was typed, while the screen shows the number without its
    // prefix.
    EXPECT_THAT(ui(), Contains(StartsWith("CDR O #2555 ")));
}

TEST_F(outgoing, the_reduced_dialect_hears_only_tones_and_reasons) {
    start_registered({"--oldui"});
    user("hd");
    far_party callee = dialled("200");
    callee.respond(180);
    callee.respond(486);
    // Nothing was read since the start, so this is all that the dialect says of the call: no
    // "display" lines, no state of the line and no CDR.
    EXPECT_EQ(ui(), (texts{"dl", "T_OB_DTMF 0", "wt", "REASON LINEBUSY", "hu"}));
}

TEST_F(outgoing, the_new_dialect_gets_one_state_message_for_each_event) {
    start_registered({"--newui"});
    user("hd");
    far_party callee = dialled("200");
    // A transfer has no meaning before the answer, and the exact list below shows that the refusal
    // adds no message of its own.
    user(":transfer"); // refused
    callee.respond(200, callee.sdp());
    EXPECT_EQ(ui(),
              (texts{state_message("DIAL", ""), "T_OB_DTMF 0", state_message("DIALING", "number: 200\n"),
                     state_message("CONNECTED", "number: 200\nname: \nduration: 0\npending: \n")}));
    const std::string start = std::to_string(platform::wall_time());
    pass(3s);
    user("hu");
    // The CDR comes before the IDLE message. Its start is the time of the answer and its duration
    // the 3 s passed above.
    EXPECT_EQ(ui(), (texts{"INFO CCP/1.0\ninfo-type: CDR\ndirection: OUT\nnumber: 200\nname: \nstart: " +
                               start + "\nduration: 3\n\n",
                           state_message("IDLE", "pending: \n")}));
}

} // namespace
} // namespace quorin
