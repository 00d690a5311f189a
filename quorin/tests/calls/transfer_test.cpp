/*
 * Plays call transfers and local conferences against scripted far parties and checks the SIP
 * messages, the texts for the user interface and the gateway's channel modes. The agent is first
 * the transferor, who sends REFER and waits for NOTIFY, and then the transferee, who calls the
 * target and reports the outcome. The transfer fixture starts a registered agent in its
 * constructor, and conference builds on it. The dialect tests use a bare fixture because each
 * starts the agent with its own options.
 */
#include "fixture/call_rig.h"

namespace quorin {
namespace {

using namespace testing;

constexpr auto off = MG_CHANNEL_OFF;
constexpr auto on = MG_CHANNEL_ON;

struct transfer : call_test {
    transfer() {
        accepts_registers = true;
        start_registered();
    }

    // The user enters the target and hangs up at once.
    sip_text transfer_blindly(far_party& party, const char* target = "200#") {
        // Drops the texts of the key presses, so that the caller's next ui() shows only what
        // follows. The REFER is returned unanswered, for the caller to accept, refuse or ignore.
        press(":transfer", party);
        user(target);
        user("hu");
        ui();
        return expect("REFER");
    }

    void notify(far_party& party, const char* sipfrag, const char* event = "refer") {
        party.notify(sipfrag, event);
        expect("SIP/2.0 200");
    }

    // The party sends us to carl.
    far_party referred_by(far_party& party, const std::string& headers = "") {
        // The headers go inside the angle brackets, which makes them part of the URI.
        party.refer("<sip:carl@127.0.0.1:5070" + headers + ">");
        // The agent calls the target before it accepts the REFER, so the INVITE is expected ahead
        // of the 202.
        far_party target(*this, expect("INVITE sip:carl@127.0.0.1:5070;transport=udp "));
        expect("SIP/2.0 202");
        return target;
    }

    void expect_all_gone() {
        // Just over two seconds, so that a request the agent sends with a delay of two seconds
        // would still be caught.
        pass(2100ms);
        EXPECT_THAT(sent(), IsEmpty());
        EXPECT_TRUE(nothing_is_left());
    }
};

TEST_F(transfer, a_blind_transfer_ends_our_call_once_the_target_has_answered) {
    far_party bob = answered("bob");
    press(":transfer", bob);
    user("200#");
    EXPECT_EQ(ui(), (texts{"LED:ON", "dial", "dl", "ss", "display HANGUP FOR BLNDXFR"}));
    user("hu");
    const sip_text refer = expect_request(bob, "REFER", 202);
    EXPECT_EQ(refer.header("Refer-To"), "<sip:200@127.0.0.1:5070>");
    EXPECT_EQ(refer.header("Referred-By"), "sip:100@127.0.0.1");
    EXPECT_EQ(ui(), (texts{"idle", "SCRI", "LED:OFF"}));

    notify(bob, "SIP/2.0 100 Trying\n", "refer;id=3");
    // Neither 100 nor 202 is an outcome. The call stays up for the next ten seconds, and only the
    // 200 brings the BYE.
    notify(bob, "SIP/2.0 202 Accepted\r\n");
    pass(10s);
    EXPECT_THAT(sent(), IsEmpty());
    notify(bob, "SIP/2.0 200 OK", "refer;id=3");
    expect_request(bob, "BYE");
    expect_all_gone();
}

TEST_F(transfer, an_attended_transfer_names_the_consultation_escaped_once) {
    far_party bob = answered("bob");
    press(":transfer", bob);
    far_party carl = called("200#");
    user("5"); // a digit does not change the target
    user("hu");
    const std::string call_id = carl.call_id.substr(0, carl.call_id.find('@'));
    // The "@", ";" and "=" of the Replaces value appear as %40, %3B and %3D; a second escaping
    // would give %2540. The agent called carl, so carl's tag is the to-tag and the agent's own the
    // from-tag.
    EXPECT_EQ(expect("REFER").header("Refer-To"), "<sip:200@127.0.0.1:5070?Replaces=" + call_id +
                                                      "%40127.0.0.1:5060%3Bto-tag%3D" + carl.tag +
                                                      "%3Bfrom-tag%3D" + carl.agent_tag + ">");
    EXPECT_EQ(gateway().modes(), (channels{off, off}));
    // The REFER itself is never answered here. The NOTIFY alone must be enough to end bob's call.
    notify(bob, "SIP/2.0 200 OK\r\n"); // ahead of the 202
    expect_request(bob, "BYE");
    inbox.clear();
    pass(2100ms);
    // Contains, because the unanswered REFER may be repeated among these messages.
    EXPECT_THAT(sent(), Contains(AllOf(Property(&sip_text::method, "BYE"),
                                       Truly([&](auto& bye) { return carl.owns(bye); }))));
    EXPECT_TRUE(nothing_is_left());
}

TEST_F(transfer, hanging_up_while_the_target_rings_cancels_and_refers) {
    far_party bob = answered("bob");
    press(":transfer", bob);
    user("200");
    far_party carl(*this, await("INVITE"));
    carl.respond(180);
    user("hu");
    expect_request(carl, "CANCEL");
    // The consultation was never answered, so there is no dialog to replace and the REFER names
    // only the number.
    EXPECT_EQ(expect_request(bob, "REFER", 202).header("Refer-To"), "<sip:200@127.0.0.1:5070>");
    hang_up(bob);
    expect_all_gone();
}

TEST_F(transfer, however_it_fails_the_call_rings_back_and_can_be_taken_up) {
    far_party bob = answered("bob");
    const auto accepted_then = [&](const char* sipfrag) {
        // A null sipfrag stands for a transferee who accepts and then never reports. After 241 s
        // the agent must have given up waiting.
        bob.respond_to(transfer_blindly(bob), 202);
        sipfrag ? notify(bob, sipfrag) : pass(241s);
    };
    // All cases run on the same call, so each must leave it connected for the next. The 33 s
    // outlast the 32 s that SIP allows for an answer to a REFER, and "@" is a target that cannot
    // be called.
    const std::function<void()> failures[] = {
        [&] { bob.respond_to(transfer_blindly(bob), 403); },
        [&] { bob.respond_to(transfer_blindly(bob), 603); },
        [&] { transfer_blindly(bob), pass(33s); },
        [&] { press(":transfer", bob), user("@"), user("hu"); },
        [&] { accepted_then("SIP/2.0 486 Busy\r\n"); },
        [&] { accepted_then("SIP/2.0 503 Unavailable\n"); },
        [&] { accepted_then(nullptr); },
    };
    for (const auto& fail : failures) {
        fail();
        // The pointer difference is the index of the failing case.
        ASSERT_THAT(ui(), IsSupersetOf({"rg1", "display TRANSFER FAILED"})) << &fail - failures;
        pass(3s);
        // Only repeats of the REFER may be on the wire. The agent must not end the call while it
        // rings back.
        EXPECT_THAT(sent(), Each(Property(&sip_text::method, "REFER")));
        press("hd", bob);
        EXPECT_EQ(gateway().modes(), channels{on});
        EXPECT_THAT(first_line().ct_sessions.size(), 0U);
    }
}

// Then nothing is left to ring back, whatever comes of the REFER.
TEST_F(transfer, a_transferee_who_hangs_up_before_answering_the_refer_ends_the_transfer) {
    // The REFER is refused, accepted or left to time out. The last case also discards its repeats,
    // since expect_all_gone() wants nothing sent.
    const std::function<void(far_party&, const sip_text&)> outcomes[] = {
        [](far_party& party, const sip_text& refer) { party.respond_to(refer, 481); },
        [](far_party& party, const sip_text& refer) { party.respond_to(refer, 202); },
        [&](far_party&, const sip_text&) { pass(33s), sent(); },
    };
    for (const auto& outcome : outcomes) {
        far_party bob = answered("bob");
        const sip_text refer = transfer_blindly(bob);
        hang_up(bob);
        outcome(bob, refer);
        EXPECT_THAT(ui(), Not(Contains("rg1"))) << &outcome - outcomes;
        expect_all_gone();
        EXPECT_EQ(state(), LS_IDLE);
    }
}

TEST_F(transfer, a_call_that_comes_back_during_another_is_held) {
    far_party bob = answered("bob");
    const sip_text refer = transfer_blindly(bob);
    far_party dora = answered("dora");
    bob.respond_to(refer, 486);
    // While dora's call is current, bob's comes back as a pending one.
    EXPECT_THAT(ui(), Contains("SCRI bob pending"));
    press("hf", dora);
    expect_request(bob, "INVITE");
    EXPECT_EQ(gateway().modes(), (channels{on, off}));
}

TEST_F(transfer, a_ring_back_that_cannot_be_taken_up_leaves_the_call_held_on_an_idle_line) {
    far_party bob = answered("bob");
    bob.respond_to(transfer_blindly(bob), 486);
    // The refused command makes taking up the call fail, but the call itself must survive:
    // :retrieve gets it back.
    gateway().refuse(MG_SET_CHANNEL_ENABLE);
    user("hd");
    EXPECT_EQ(state(), LS_IDLE);
    press(":retrieve", bob);
}

TEST_F(transfer, the_transfer_key_returns_to_the_held_party_at_every_step) {
    far_party bob = answered("bob");
    // The first press puts bob on hold and starts the transfer, the second takes him back.
    press(":transfer", bob);
    press(":transfer", bob);
    for (const int status : {180, 486}) {
        press(":transfer", bob);
        user("200");
        far_party carl(*this, await("INVITE"));
        carl.respond(status);
        user(":transfer");
        // A target that still rings has to be cancelled. After 486 the INVITE is over and needs
        // only its ACK.
        status == 180 ? expect_request(carl, "CANCEL") : expect("ACK");
        expect_request(bob, "INVITE");
        EXPECT_EQ(first_line().xfer_flag, XFER_NONE);
    }
    // So a hang-up with another call on hold joins nobody.
    press("hf", bob);
    far_party dora = called("300");
    user("hu");
    expect_request(dora, "BYE");
}

TEST_F(transfer, a_caller_who_takes_the_place_of_the_held_party_is_not_transferred) {
    far_party bob = answered("bob");
    press(":transfer", bob);
    far_party carl = called("200");
    // The party to be transferred leaves during the consultation. dora only rings, so hanging up
    // must end carl's call and send her no REFER.
    hang_up(bob);
    ringing("dora");
    user("hu");
    expect_request(carl, "BYE");
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(transfer, the_transferee_calls_the_target_with_replaces_even_through_a_challenge) {
    far_party bob = answered("bob");
    renegotiate(bob, bob.hold_sdp());
    // The value is unescaped for the header, but its %0D%0A turns into two spaces, so that X:1
    // cannot become a header of its own.
    far_party carl = referred_by(bob, "?Replaces=a%40b%3Bto-tag%3D1%3Bfrom-tag%3D2%0D%0AX%3A1");
    carl.respond(407, "", {R"(Proxy-Authenticate: Digest realm="r", nonce="n")"});
    expect("ACK");
    // carl's later answers must belong to this second INVITE, not to the one he challenged. It has
    // to carry Replaces again.
    carl.agent_invite = expect("INVITE");
    EXPECT_EQ(carl.agent_invite.header("Replaces"), "a@b;to-tag=1;from-tag=2  X:1");
    // While one transfer is under way, a further REFER is refused.
    bob.refer("<sip:dora@127.0.0.1:5070>");
    expect("SIP/2.0 400");

    carl.respond(180);
    carl.respond(200, carl.sdp());
    expect("ACK");
    const sip_text outcome = expect_request(bob, "NOTIFY");
    EXPECT_EQ(outcome.body(), "SIP/2.0 200 OK\r\n");
    EXPECT_EQ(outcome.header("Subscription-State"), "terminated");
    EXPECT_THAT(ui(), Contains("callstate carl,,0"));
    EXPECT_EQ(gateway().modes(), (channels{off, on}));
    // The agent waits two seconds after its report before it ends bob's call itself. The session
    // that remains is carl's.
    EXPECT_NEAR(await("BYE").at - outcome.at, 2000, 10);
    EXPECT_EQ(gateway().sessions().at(0).remote(), carl.rtp_address());
}

TEST_F(transfer, a_transferee_whose_target_fails_reports_it_and_keeps_its_call) {
    far_party bob = answered("bob");
    // The target is busy, declines after ringing, answers without SDP, stays silent just past 32 s
    // or rings just past 180 s. All five are reported as 480.
    const std::function<void(far_party&)> failures[] = {
        [](far_party& target) { target.respond(486); },
        [](far_party& target) { target.respond(180), target.respond(603); },
        [](far_party& target) { target.respond(200); },
        [&](far_party&) { pass(32'100ms); },
        [&](far_party& target) { target.respond(180), pass(180'100ms); },
    };
    for (const auto& fail : failures) {
        far_party carl = referred_by(bob);
        EXPECT_EQ(gateway().modes(), (channels{off, off}));
        fail(carl);
        std::vector<sip_text> messages = sent();
        // The NOTIFY is the last message; what precedes it belongs to the call to the target.
        const sip_text outcome = messages.back();
        messages.pop_back();
        EXPECT_EQ(outcome.body(), "SIP/2.0 480 Remote Busy\r\n");
        // Only one that rang is cancelled; one that timed out without a word gets nothing.
        EXPECT_EQ(std::ranges::count(messages, "CANCEL", &sip_text::method), &fail == &failures[4] ? 1 : 0);
        // Once the NOTIFY is answered, it must not be repeated. The 40 s show that bob gets
        // nothing more, not even a BYE.
        bob.respond_to(outcome, 200);
        EXPECT_EQ(gateway().modes(), channels{on});
        pass(40s);
        EXPECT_THAT(sent(), Each(Truly([&](auto& message) { return !bob.owns(message); })));
    }
}

// A target that has not been heard from is cancelled once it is.
TEST_F(transfer, when_the_transferor_or_the_user_hangs_up_the_target_is_cancelled) {
    far_party bob = answered("bob");
    far_party carl = referred_by(bob);
    hang_up(bob);
    EXPECT_EQ(state(), LS_CALL_END);
    pass(1s);
    // SIP repeats an unanswered INVITE after 500 ms and again at 1500 ms, so exactly one falls
    // within this second. A CANCEL has to wait for a provisional answer.
    EXPECT_THAT(sent(), ElementsAre(Property(&sip_text::method, "INVITE")));
    carl.respond(180);
    expect_request(carl, "CANCEL");
    expect_all_gone();

    for (const bool is_held : {false, true}) {
        bob = answered("bob");
        if (is_held)
            renegotiate(bob, bob.hold_sdp());
        carl = referred_by(bob);
        // A 100 is enough of an answer for the CANCEL to go out at once.
        carl.respond(100);
        user("hu");
        if (!is_held)
            expect_request(bob, "BYE");
        // If bob has put us on hold, his BYE comes only after this CANCEL; otherwise it comes
        // before.
        expect_request(carl, "CANCEL");
        if (is_held)
            bob.respond_to(await("BYE"), 200);
        expect_all_gone();
    }
}

TEST_F(transfer, a_target_that_answers_while_the_user_is_elsewhere_is_held) {
    far_party bob = answered("bob");
    far_party carl = referred_by(bob);
    carl.respond(180);
    press("hf", bob);
    called("300");
    // The user is talking to 300, so carl's call is set up, reported to bob as a success and then
    // put on hold. The modes are those of bob, carl and 300, in that order.
    carl.respond(200, carl.sdp());
    expect("ACK");
    expect_request(bob, "NOTIFY");
    EXPECT_THAT(expect_request(carl, "INVITE").body(), HasSubstr("a=sendonly"));
    EXPECT_THAT(ui(), Contains("SCRI carl pending"));
    EXPECT_EQ(gateway().modes(), (channels{off, off, on}));
}

struct transfer_dialects : call_test {};

TEST_F(transfer_dialects, the_new_dialect_follows_a_transfer_that_fails) {
    start_registered({"--newui"});
    // Adds the blank line that ends a record. States that pass a line break of their own therefore
    // end in one more.
    const auto in_state = [](const std::string& rest) {
        return "STATE CCP/1.0\nphone-state: " + rest + "\n\n";
    };
    far_party bob = answered("bob");
    press(":transfer", bob);
    user("200#");
    user("hu");
    expect_request(bob, "REFER", 486);
    press("hd", bob);
    EXPECT_EQ(ui(), (texts{in_state("CT-DIAL\nreason: transfer\n"),
                           in_state("CT-WAITING\nmessage: HANGUP FOR BLIND TRANSFER\n"),
                           in_state("IDLE\npending: \n"), in_state("CT-FAILED\n"),
                           in_state("CONNECTED\nnumber: bob\nname: Name\nduration: 0\npending: \n")}));
}

TEST_F(transfer_dialects, the_new_dialect_gets_a_conferences_records_before_the_line_keys) {
    start_registered({"--newui", "--mul-num"});
    far_party bob = answered("bob");
    press("hf", bob);
    called("carl");
    press(":conf", bob);
    user("hu");
    // "LINEX NOPEND" comes after the records of both calls, and the idle state last.
    EXPECT_THAT(ui(), ElementsAre("CONF(carl,bob)", HasSubstr("LOCAL-CONF"), HasSubstr("OUT\nnumber: carl"),
                                  HasSubstr("IN\nnumber: bob"), "LINEX NOPEND", HasSubstr("IDLE")));
}

TEST_F(transfer_dialects, the_reduced_dialect_refuses_the_transfer_key_during_a_call) {
    start_registered({"--oldui"});
    answered("bob");
    user(":transfer");
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_EQ(state(), LS_CONNECTED);
}

struct conference : transfer {
    // The first party has to be on hold before the second is called, since :conf joins the current
    // call with a held one. Both channels then change to conference mode.
    std::pair<far_party, far_party> join() {
        far_party bob = answered("bob");
        press("hf", bob);
        far_party carl = called("carl");
        press(":conf", bob);
        EXPECT_EQ(ui(), texts{"CONF(carl,bob)"});
        EXPECT_EQ(gateway().modes(), (channels{MG_CHANNEL_CONFERENCE, MG_CHANNEL_CONFERENCE}));
        return {bob, carl};
    }
};

TEST_F(conference, the_users_hang_up_ends_both_calls_with_their_records) {
    auto [bob, carl] = join();
    user("hu");
    expect_request(carl, "BYE");
    expect_request(bob, "BYE");
    EXPECT_THAT(ui(),
                ElementsAre(StartsWith("CDR O carl"), "idle", "SCRI", "LED:OFF", StartsWith("CDR I bob")));
    EXPECT_TRUE(nothing_is_left());
}

TEST_F(conference, either_party_may_leave_and_the_other_stays) {
    for (const bool first_leaves : {true, false}) {
        auto [bob, carl] = join();
        far_party& staying = first_leaves ? carl : bob;
        // Whichever party leaves, the other becomes the current call of an ordinary connected
        // line. The hang-up below frees the line for the second round.
        hang_up(first_leaves ? bob : carl);
        EXPECT_EQ(ui().back(), "callstate " + staying.user + ",,0");
        EXPECT_EQ(state(), LS_CONNECTED);
        user("hu");
        expect_request(staying, "BYE");
    }
}

TEST_F(conference, a_call_that_only_waits_cannot_be_joined) {
    answered("bob");
    ringing("carl");
    user(":conf");
    // Unchanged modes: bob is still heard, and carl, who has not been answered, is not.
    EXPECT_EQ(gateway().modes(), (channels{on, off}));
}

} // namespace
} // namespace quorin
