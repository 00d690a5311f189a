/*
 * Plays incoming calls to a telephone agent from both ends: far_party objects send the caller's
 * SIP messages, and user() feeds in the words that the user interface would send. Nearly every
 * test starts and registers the agent, brings a call to a known state, causes one event and then
 * checks SIP replies, interface texts and gateway channels. Reading sent() or ui() empties that
 * queue, so a bare call drops what came before and a later check sees only what is new. Time moves
 * by pass(), which lets a test stop just short of a timeout or step just beyond it.
 */
#include "fixture/call_rig.h"
#include "support/peers.h"

namespace quorin {
namespace {

using namespace testing;
using namespace std::string_literals;

struct incoming : call_test {
    // The final status of an INVITE that does not stay.
    int refusal_of(far_party& caller) {
        // Takes the newest message, so call this straight after the event that ends the call. The
        // ACK matters as much as the status: over UDP a refused INVITE has its final response
        // repeated until the ACK comes, and those repeats would spoil later checks for silence.
        const sip_text last = sent().back();
        caller.ack(last);
        return last.status();
    }

    // Writes to the account itself, so the setting stays in force for later calls of the same test
    // until it is changed again.
    void forward(forwarding type) {
        first_account().forward_type = type;
        first_account().forward_number = "900";
    }
};

TEST_F(incoming, a_call_rings_is_answered_and_is_ended_by_its_caller) {
    start_registered();
    far_party bob(*this, "bob");
    // The 3 in Alert-Info comes back as rg3 in the interface texts, and the Record-Route must be
    // copied into the 200.
    bob.dial({"Alert-Info: <3>", "Record-Route: <sip:127.0.0.1:5070;lr>"});
    const sip_text trying = expect("SIP/2.0 100 Trying");
    bob.learn(expect("SIP/2.0 180 Ringing"));
    // One To tag must run through the 100, the 180 and the 200, since it is the agent's half of
    // the dialog's identity.
    EXPECT_EQ(trying.parameter("To", "tag"), bob.agent_tag);
    EXPECT_EQ(ui(), (texts{"T_OB_DTMF 0", "ci(bob,Name)", "rg3"}));
    // The channel is already open while the phone rings, but it carries nothing until the user
    // answers.
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_OFF});

    user("hd");
    const sip_text ok = expect_final(bob, 200);
    EXPECT_EQ(ok.parameter("To", "tag"), bob.agent_tag);
    EXPECT_EQ(ok.header("Record-Route"), "<sip:127.0.0.1:5070;lr>");
    EXPECT_THAT(ok.body(), HasSubstr("m=audio 4000 RTP/AVP 0\r\n"));
    EXPECT_EQ(ui(), (texts{"ss", "CONNECTED", "callstate bob,Name,0", "SCRI", "LED:OFF"}));
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});

    // Read before the clock moves, so that it equals the moment of the answer; the 20 seconds
    // passed next become the last number of the CDR.
    const std::string start = std::to_string(platform::wall_time());
    pass(20s);
    hang_up(bob);
    EXPECT_EQ(ui(), (texts{"bz", "display CALL END", "CDR I bob \"Name\" " + start + " 20"}));
    EXPECT_TRUE(nothing_is_left());
    // The end of the call and the idle line are separate steps: the texts read just above hold no
    // "idle" yet, and it is there 2.1 seconds later.
    pass(2100ms);
    EXPECT_EQ(ui(), (texts{"idle", "SCRI", "LED:OFF"}));
}

TEST_F(incoming, the_callees_requests_follow_the_recorded_route_in_its_order) {
    start_registered();
    // The called side keeps the recorded order, while a calling side would reverse it. The two
    // routes arrive in one comma-separated header and are expected back as two Route headers. As
    // the first is a loose router (lr), the request line still names bob himself.
    far_party bob = ringing("bob", {"Record-Route: <sip:127.0.0.1:5070;lr>, <sip:10.0.0.2;lr>"});
    user("hd");
    expect_final(bob, 200);
    user("hu");
    const sip_text bye = expect("BYE sip:bob@127.0.0.1:5070");
    EXPECT_EQ(bye.headers("Route"), (texts{"<sip:127.0.0.1:5070;lr>", "<sip:10.0.0.2;lr>"}));
    EXPECT_EQ(bye.parameter("From", "tag"), bob.agent_tag);
    EXPECT_EQ(bye.cseq(), 2);
}

TEST_F(incoming, every_way_in_which_ringing_ends_gives_a_final_response_and_a_missed_call) {
    accepts_registers = true;
    start_registered();
    // Each way of ending has its own status. The last one does nothing but wait 180.1 seconds,
    // just over the time for which a call may ring.
    const std::pair<std::function<void(far_party&)>, int> cases[] = {
        {[&](far_party&) { user("hu"); }, 486},
        {[&](far_party&) { user("DND"); }, 480},
        {[](far_party& caller) { caller.cancel(); }, 487},
        {[](far_party& caller) { caller.request("BYE"); }, 487},
        {[&](far_party&) { pass(180'100ms); }, 408},
    };
    for (const auto& [end, status] : cases) {
        far_party bob = ringing("bob");
        end(bob);
        EXPECT_EQ(refusal_of(bob), status);
        // The texts from the start of ringing are still queued, so only a subset is asked for.
        // Both numbers in the CDR are 0 because the call was never answered.
        EXPECT_THAT(ui(), IsSupersetOf({"ss", "idle", "CDR I bob \"Name\" 0 0"}));
        EXPECT_TRUE(nothing_is_left());
        // Longer than the ringing limit, so a timer left over from this call would run out here
        // and show itself by a message.
        pass(200s);
        EXPECT_THAT(sent(), IsEmpty());
    }
}

TEST_F(incoming, the_wait_after_an_earlier_call_does_not_end_a_later_one) {
    start_registered();
    far_party first = answered("ann");
    renegotiate(first, first.hold_sdp());
    hang_up(first); // the line would go idle in 30 seconds
    // These two free the line before its 30 seconds are over, so bob's call arrives while the old
    // wait could still run out.
    user("hf");
    user("hu");
    ringing("bob");
    // Goes past the 30 seconds of the first call but stays well below the 180 after which ringing
    // itself would end.
    pass(50s);
    EXPECT_EQ(state(), LS_RINGING);
}

TEST_F(incoming, each_kind_of_forwarding_redirects_in_its_own_case) {
    accepts_registers = true;
    start_registered();
    forward(FORWARD_ALWAYS);
    far_party ann(*this, "ann");
    ann.dial();
    EXPECT_EQ(expect_final(ann, 302).header("Contact"), "<sip:900@127.0.0.1:5070>");

    // The second caller meets a busy line and the first is left unanswered. With FORWARD_BUSY the
    // second gets 302 and the first rings on; with FORWARD_NO_ANSWER the second gets 180 and the
    // first is redirected after 30 seconds; the combined type redirects both.
    for (const forwarding type : {FORWARD_BUSY, FORWARD_NO_ANSWER, FORWARD_BUSY_OR_NO_ANSWER}) {
        forward(type);
        far_party first = ringing("bob");
        far_party second(*this, "carl");
        second.dial();
        EXPECT_EQ(sent().back().status(), type == FORWARD_NO_ANSWER ? 180 : 302);
        // In the no-answer case the second call is still waiting, and it has to go before the
        // state of the line can tell about the first call alone.
        second.cancel();
        pass(30'100ms);
        EXPECT_EQ(state(), type == FORWARD_BUSY ? LS_RINGING : LS_IDLE);
        // Only the FORWARD_BUSY round still has a ringing call to refuse, hence the 486 below; in
        // the others the 302 has already gone out.
        user("hu");
        const auto to_first = [&](const sip_text& message) { return first.owns(message); };
        // The inbox mixes messages to both callers. The first caller's 100 and 180 were taken by
        // sent() above, so the first message found for it now is its final response.
        EXPECT_EQ(std::ranges::find_if(inbox, to_first)->status(), type == FORWARD_BUSY ? 486 : 302);
        pass(70s);
        // Nobody acknowledged the final responses, so repeats of them are allowed here. A further
        // 180 would mean that a call still rings.
        EXPECT_THAT(sent(), Each(Property(&sip_text::status, Ne(180))));
    }
}

TEST_F(incoming, bad_invites_are_refused_and_the_call_in_progress_goes_on) {
    start_registered();
    far_party bob = answered("bob");
    // Each entry spoils one thing before it dials: the To tag, the user, the body, the media type
    // or the gateway's reply. Turning call waiting off comes last because the setting lasts, and a
    // case after it could be refused as busy instead of for its own reason.
    const std::pair<std::function<void(far_party&)>, int> cases[] = {
        {[](far_party& caller) { caller.agent_tag = "gone", caller.dial(); }, 400},
        {[](far_party& caller) { caller.agent_user = "999", caller.dial(); }, 404},
        {[](far_party& caller) { caller.dial({}, "no SDP"); }, 400},
        {[](far_party& caller) { caller.dial({}, caller.fax_sdp()); }, 606},
        {[&](far_party& caller) { gateway().refuse(MG_OPEN_CHANNEL), caller.dial(); }, 606},
        {[&](far_party& caller) { gateway().answer_with(MG_OPEN_CHANNEL, "\xff\xff"), caller.dial(); }, 606},
        {[&](far_party& caller) { first_account().call_waiting = false, caller.dial(); }, 486},
    };
    for (const auto& [call_in, status] : cases) {
        far_party caller(*this, "eve");
        call_in(caller);
        // A refusal needs a To tag as well, even when the INVITE came without one.
        EXPECT_NE(expect_final(caller, status).parameter("To", "tag"), "");
    }
    // Exactly one channel, still on: no refused INVITE left a second one open or disturbed bob's.
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});
    hang_up(bob);
}

TEST_F(incoming, a_request_for_another_dialog_is_refused_and_the_call_goes_on) {
    start_registered();
    const far_party bob = answered("bob");
    // Another Call-ID or tag of either side, or none of ours.
    const std::initializer_list<std::pair<std::string far_party::*, std::string>> differences = {
        {&far_party::call_id, bob.call_id + "x"},
        {&far_party::tag, bob.tag + "x"},
        {&far_party::agent_tag, bob.agent_tag + "x"},
        {&far_party::agent_tag, ""}};
    // Each round copies bob and alters a single part, so a comparison that overlooked that part
    // would let the stranger's BYE end the call. Four differences with four methods make 16
    // requests.
    for (const auto& [part, value] : differences) {
        far_party stranger = bob;
        stranger.*part = value;
        stranger.cseq = static_cast<int>(turns);
        // REFER is the exception, with 400 instead of 481. The Refer-To header goes along with all
        // four methods, though only REFER has a use for it.
        for (const auto& [method, status] :
             {std::pair{"BYE", 481}, {"INFO", 481}, {"CANCEL", 481}, {"REFER", 400}}) {
            stranger.request(method, {"Refer-To: <sip:900@127.0.0.1>"});
            EXPECT_EQ(expect("SIP/2.0").status(), status) << method;
        }
    }
    EXPECT_EQ(state(), LS_CONNECTED);
}

TEST_F(incoming, a_repeated_invite_makes_no_second_call_and_the_200_is_repeated_until_its_ack) {
    start_registered();
    far_party bob = ringing("bob");
    // The same branch makes this a retransmission, to be answered by the latest provisional
    // response and not by a new call.
    send(bob.own_invite);
    expect("SIP/2.0 180");
    user("hd");
    const sip_text ok = expect("SIP/2.0 200");
    send(bob.own_invite);
    bob.cancel(); // too late: the INVITE's transaction ended with the 200
    EXPECT_EQ(expect("SIP/2.0 481").header("CSeq"), "1 CANCEL");
    // The first repeat comes 500 ms after the first 200; neither the repeated INVITE nor the late
    // CANCEL may shift it.
    EXPECT_NEAR(await("SIP/2.0 200").at - ok.at, 500, 10);
    bob.ack(ok);
    bob.ack(ok);
    // An unacknowledged 200 would be repeated every half second for 10 seconds, so 20 seconds of
    // silence show that the ACK stopped it and that the second ACK did no harm.
    pass(20s);
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});
}

// A forking proxy may bring the INVITE by a second way, under another branch (RFC 3261, section 8.2.2.2).
// That copy is refused, while the call rings and once it is answered, and the call goes on as though it had
// not come.
TEST_F(incoming, a_copy_of_the_invite_by_another_way_is_refused_482_and_the_call_goes_on) {
    start_registered();
    far_party bob = ringing("bob");
    ui();
    // Only the branch differs from the INVITE that made the call; Call-ID, From tag and CSeq stay
    // the same, and by these the copy is recognised.
    const auto refuse_copy = [&](const std::string& branch) {
        const channels before = gateway().modes();
        far_request copy = bob.own_invite;
        copy.branch = branch;
        send(copy);
        const sip_text refusal = expect("SIP/2.0 482 Loop Detected");
        EXPECT_THAT(refusal.header("Via"), HasSubstr(branch));
        // With the call's own tag, the refusal could be taken for an answer from the dialog that
        // is still alive.
        EXPECT_NE(refusal.parameter("To", "tag"), bob.agent_tag);
        // The ACK of a refusal belongs to the INVITE's transaction, so it keeps the copy's branch
        // and adds the tag that the refusal brought.
        copy.method = "ACK";
        copy.to += ";tag=" + refusal.parameter("To", "tag");
        copy.body.clear();
        send(copy);
        EXPECT_THAT(ui(), IsEmpty());
        EXPECT_EQ(gateway().modes(), before);
    };
    refuse_copy("other-way");
    EXPECT_EQ(state(), LS_RINGING);
    pass(60s);
    EXPECT_EQ(await("SIP/2.0 180").parameter("To", "tag"), bob.agent_tag) << "it still rings";

    user("hd");
    expect_final(bob, 200);
    ui();
    refuse_copy("third-way");
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});
    // Long enough for repeats of the 200 or of the 482 to appear, had either ACK not been matched
    // to its transaction.
    pass(20s);
    EXPECT_THAT(sent(), IsEmpty());
    hang_up(bob);
    EXPECT_TRUE(nothing_is_left());
}

// Whether the 200 answers the call or a re-INVITE.
TEST_F(incoming, a_200_that_nobody_acknowledges_is_repeated_and_then_the_call_ends_with_a_bye) {
    start_registered();
    for (const bool answers_reinvite : {false, true}) {
        far_party bob = ringing("bob");
        user("hd");
        sip_text ok = expect("SIP/2.0 200");
        if (answers_reinvite) {
            bob.ack(ok);
            bob.reinvite(bob.sdp());
            expect("SIP/2.0 100");
            ok = expect("SIP/2.0 200");
        }
        ui();
        // Repeats come at 500, 1000 and so on up to 9500 ms, which makes 19. The wait ends 10 ms
        // before the BYE that is due at 10 seconds.
        pass(9990ms);
        EXPECT_THAT(sent(), AllOf(SizeIs(19), Each(Field(&sip_text::text, ok.text))));
        EXPECT_EQ(state(), LS_CONNECTED);

        const sip_text bye = await("BYE");
        EXPECT_TRUE(bob.owns(bye));
        EXPECT_NEAR(bye.at - ok.at, 10'000, 10);
        bob.respond_to(bye, 200);
        EXPECT_THAT(ui(), AllOf(Contains("display CALL END"), Contains(StartsWith("CDR I bob"))));
        EXPECT_TRUE(nothing_is_left());
        pass(1min);
        EXPECT_THAT(sent(), IsEmpty());
        // Puts the phone back on the hook, so that the next round's call finds a free line and
        // rings.
        user("hu");
    }
}

TEST_F(incoming, a_200_acknowledged_late_or_followed_by_the_users_bye_ends_nothing_more) {
    start_registered();
    far_party bob = ringing("bob");
    user("hd");
    const sip_text ok = expect("SIP/2.0 200");
    // One second before the agent would give up. The minute after the ACK then shows that the 10
    // second limit was cancelled with it.
    pass(9s);
    bob.ack(ok);
    pass(1min);
    // The repeats from before the ACK are still queued; a BYE among them would fail this check.
    EXPECT_THAT(sent(), Each(Property(&sip_text::status, 200)));
    EXPECT_EQ(state(), LS_CONNECTED);
    user("hu");
    expect_request(bob, "BYE");

    far_party carl = ringing("carl");
    user("hd");
    expect("SIP/2.0 200");
    // Hangs up while the 200 is still without its ACK. When its 10 seconds run out, no second BYE
    // may follow the user's.
    user("hu");
    expect_request(carl, "BYE");
    pass(1min);
    EXPECT_THAT(sent(), Each(Property(&sip_text::status, 200)));
}

TEST_F(incoming, without_an_offer_the_ack_brings_the_answer_even_if_the_call_is_held_by_then) {
    start_registered();
    far_party bob(*this, "bob");
    bob.dial({}, "");
    expect_ringing(bob);
    user("hd");
    const sip_text ok = expect("SIP/2.0 200");
    // Here the 200 carries the agent's own offer, so it lists both codecs, where the answer to
    // bob's usual offer names only 0.
    EXPECT_THAT(ok.body(), HasSubstr("m=audio 4000 RTP/AVP 0 8"));
    // Holding comes before the remote address is known. The ACK must then still set the address,
    // but must not switch the channel on.
    user(":hold");
    bob.ack(ok, bob.sdp());
    EXPECT_EQ(gateway().sessions().at(0).remote(), bob.rtp_address());
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_OFF});
}

TEST_F(incoming, with_a_stun_server_the_media_start_with_the_ack) {
    start_registered();
    agent.phone.stun_server = "127.0.0.1";
    far_party bob = ringing("bob");
    user("hd");
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_OFF});
    // Besides checking the status, this acknowledges the 200, which is what turns the channel on.
    expect_final(bob, 200);
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});
}

TEST_F(incoming, early_media_flow_for_a_ringing_call_but_not_for_one_that_waits) {
    start_registered({"--early-media"});
    far_party bob(*this, "bob");
    bob.dial();
    expect("SIP/2.0 100");
    EXPECT_THAT(expect("SIP/2.0 183 Ringing").body(), HasSubstr("m=audio"));
    // The second call arrives while the first one rings, so its channel is opened but stays off;
    // otherwise two callers would be heard at once.
    ringing("eve");
    EXPECT_EQ(gateway().modes(), (channels{MG_CHANNEL_ON, MG_CHANNEL_OFF}));
}

TEST_F(incoming, the_line_is_the_one_named_then_the_default_then_the_first_idle_one) {
    add_line();
    add_line();
    set_keys({"SIP_GROUP_NUM=1", "SIP_LINE1_GROUP=0", "SIP_LINE2_GROUP=0", "SIP_CONTACT0_GROUP=0",
              "SIP_CONTACT0_DIAL_DIGITS=100", "SIP_CONTACT0_SERVER=127.0.0.1:5070"});
    start_registered({"--syscfg", "--df-line", "2"});
    const auto call_port = [&](const char* name) {
        far_party caller(*this, name);
        far_request invite = caller.make_request("INVITE");
        invite.uri += ";port=0x3";
        send(invite);
        return sent().back().status();
    };
    EXPECT_EQ(call_port("named"), 180);
    // A caller who names a line that is taken gets 403, although two others are idle: a named line
    // has no fallback.
    EXPECT_EQ(call_port("late"), 403);
    for (const char* caller : {"default", "first", "waits"})
        ringing(caller);
    EXPECT_THAT(ui(2), Contains("ci(named,Name)"));
    EXPECT_THAT(ui(1), Contains("ci(default,Name)"));
    EXPECT_THAT(ui(0), Contains("ci(first,Name)"));
    // The fourth caller finds all three lines taken, and must not be added to the first line's
    // call.
    EXPECT_EQ(first_line().calls.size(), 1U);
}

TEST_F(incoming, the_reduced_dialect_can_hold_a_call_but_not_take_it_back) {
    start_registered({"--oldui"});
    far_party carl = ringing("carl");
    user("DND");
    expect_final(carl, 480);
    EXPECT_EQ(ui(), (texts{"T_OB_DTMF 0", "ci(carl,Name)", "hu"}));

    far_party bob = answered("bob");
    press(":hold", bob);
    // Neither a second :hold nor hf may resume the call in this dialect, so the state is still
    // LS_HOLDING afterwards.
    user(":hold");
    user("hf");
    EXPECT_EQ(state(), LS_HOLDING);
    hang_up(bob);
    user("hu");
    EXPECT_EQ(ui(), (texts{"REASON CALLEND", "hu"}));
}

TEST_F(incoming, the_new_dialect_follows_a_call_through_waiting_holding_and_resuming) {
    start_registered({"--newui"});
    const std::string details = "number: bob\nname: Name\nduration: 0";
    far_party bob = ringing("bob");
    user("hd");
    expect_final(bob, 200);
    // The messages are compared whole, so spelling, blanks and line ends all count as part of the
    // dialect.
    EXPECT_EQ(ui(), (texts{"T_OB_DTMF 0", state_message("RINGING", "nunmber: bob\nname: Name\n"),
                           state_message("CONNECTED", details + "\npending: \n")}));

    // The %0A in the caller's name is an escaped line feed. It must reach the interface as a
    // blank, "eve x", because the messages are built of lines and a real break would start a new
    // field.
    far_party eve = ringing("eve%0Ax");
    eve.cancel();
    sent();
    const std::string missed = "direction: IN\nnumber: eve x\nname: Name\nstart: 0\nduration: 0\n";
    EXPECT_EQ(ui(), (texts{"T_OB_DTMF 0", state_message("CONNECTED", details + "pending: eve x\n"),
                           "INFO CCP/1.0\ninfo-type: CDR\n" + missed + "\n",
                           state_message("CONNECTED", details + "pending: \n")}));

    press(":hold", bob);
    renegotiate(bob, bob.sdp());
    EXPECT_EQ(ui(),
              (texts{state_message("HOLDING", "number: "), "ss",
                     "CONNECTED\nreason: retrieve\n" + details + "\n", state_message("CONNECTED", "")}));
}

TEST_F(incoming, a_caller_cannot_command_the_telephone) {
    start_registered();
    // Unescaped as it stands, the name would put D900 on a line of its own, where it could pass
    // for a command.
    far_party eve = ringing("eve%0AD900");
    EXPECT_THAT(ui(), Contains("ci(eve D900,Name)"));
    // The same attempt by way of a DTMF body: its line break, too, must become a blank within a
    // single text.
    eve.request("INFO", {"Content-Type: application/dtmf-relay"}, "Signal=1\nD900");
    EXPECT_EQ(ui(), texts{"DTMF 1 D900"});
    expect("SIP/2.0 200");

    eve.refer("<sip:900@127.0.0.1:5070>");
    expect("SIP/2.0 400");
    eve.reinvite(eve.sdp());
    expect_final(eve, 403);
    far_party accomplice(*this, "mallory");
    // The Replaces header names the dialog correctly, but the call in it has not been answered
    // yet, so there is nothing that may be taken over.
    accomplice.dial({eve.replaces()});
    expect_final(accomplice, 481);
    EXPECT_EQ(state(), LS_RINGING);
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_OFF});
}

TEST_F(incoming, replaces_must_name_the_whole_dialog) {
    // Without call waiting, an INVITE whose Replaces matches nothing is just a second call and
    // gets 486, which makes a failed match visible.
    start_registered({"--nowait"});
    const far_party bob = answered("bob");
    // In turn: no tags at all, a longer Call-ID with the right tags, and the right Call-ID with
    // the two tags exchanged. The to-tag has to be the agent's own.
    for (const std::string& value :
         {bob.call_id, bob.call_id + "9;to-tag=" + bob.agent_tag + ";from-tag=" + bob.tag,
          bob.call_id + ";to-tag=" + bob.tag + ";from-tag=" + bob.agent_tag}) {
        far_party eve(*this, "eve");
        eve.dial({"Replaces: " + value});
        expect_final(eve, 486);
    }
}

TEST_F(incoming, replaces_takes_over_the_call_that_holds_us_but_not_one_that_we_hold) {
    start_registered();
    // An ordinary second call would now be redirected with 302, so carl's 200 shows that a
    // replacement is not treated as a call to a busy line.
    forward(FORWARD_BUSY);
    far_party bob = answered("bob");
    renegotiate(bob, bob.hold_sdp());
    far_party carl = ringing("carl", {bob.replaces()});
    // The user does nothing here: the Replaces alone answers carl and sends bob his BYE.
    expect_request(bob, "BYE");
    expect_final(carl, 200);
    EXPECT_THAT(ui(), IsSupersetOf({"ss", "callstate carl,Name,0"}));
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});
    EXPECT_EQ(gateway().sessions().at(0).remote(), carl.rtp_address());

    // Now the agent is the side that holds, and the same kind of request is refused.
    press(":hold", carl);
    far_party dora(*this, "dora");
    dora.dial({carl.replaces()});
    expect_final(dora, 486);
}

// The SDP of a party whose media host goes by a name.
std::string sdp_naming(const far_party& party, const std::string& host) {
    std::string sdp = party.sdp();
    const std::string dotted = "c=IN IP4 10.0.0.9";
    // Only the host changes; the port in the media line stays bob's. If the dotted address is
    // missing from the SDP, find() gives npos and replace() throws.
    return sdp.replace(sdp.find(dotted), dotted.size(), "c=IN IP4 " + host);
}

// Its answers name 192.0.2.7.
struct name_server {
    support::udp_peer socket{53, "127.0.0.53"};

    std::string next_query() { return socket.receive(support::usual_patience).value(); }
    void answer(std::string query) {
        // The first two bytes stay, since they are the ID by which the resolver matches a reply to
        // its query. The s suffix is needed because the literals contain zero bytes, at which a
        // plain C string would end.
        query.replace(2, 6, "\x81\x80\0\1\0\1"s);
        socket.reply(query + "\xc0\x0c\0\1\0\1\0\0\0\x3c\0\4\xc0\0\2\7"s);
    }
};

TEST_F(incoming, a_media_host_that_goes_by_a_name_holds_nothing_up_and_is_found_later) {
    name_server names;
    root.write("/etc/resolv.conf", "nameserver 127.0.0.53\n");
    start_registered();
    far_party bob(*this, "bob");
    bob.dial({}, sdp_naming(bob, "media.example"));
    expect_ringing(bob);
    ui();

    // Real time, not the time that pass() moves: a lookup that blocked the agent would show only
    // on the real clock.
    const platform::instant answered_at = support::real_now();
    user("hd");
    expect_final(bob, 200);
    // A request outside the call, sent while the name is still unanswered, shows that the agent
    // goes on serving others.
    send(far_request{.method = "OPTIONS", .call_id = "options-1"});
    expect("SIP/2.0 200");
    EXPECT_LT(support::real_now() - answered_at, 100ms);
    // Until the name is found the session has the right port but no usable address.
    EXPECT_EQ(gateway().sessions().at(0).remote(), "0.0.0.0:" + std::to_string(bob.rtp_port));
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});

    names.answer(names.next_query());
    settle();
    EXPECT_EQ(gateway().sessions().at(0).remote(), "192.0.2.7:" + std::to_string(bob.rtp_port));
    // Filling in the address must leave the rest of the session as it was negotiated.
    EXPECT_EQ(gateway().sessions().at(0).dtmf_pt, 101);
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});
}

TEST_F(incoming, a_late_answer_for_a_media_host_touches_neither_a_newer_address_nor_a_call_that_has_gone) {
    name_server names;
    root.write("/etc/resolv.conf", "nameserver 127.0.0.53\n");
    start_registered();
    far_party bob = ringing("bob");
    user("hd");
    expect_final(bob, 200);
    renegotiate(bob, sdp_naming(bob, "first.example"));
    const std::string first = names.next_query();
    // Replaces the name by a plain address while its lookup is still open, so the answer that
    // follows is out of date and must be dropped.
    renegotiate(bob, bob.sdp());
    names.answer(first);
    settle();
    EXPECT_EQ(gateway().sessions().at(0).remote(), bob.rtp_address());

    renegotiate(bob, sdp_naming(bob, "second.example"));
    const std::string second = names.next_query();
    // The call goes while the second lookup is open; its answer must neither reach the closed
    // session nor bring anything back.
    hang_up(bob);
    names.answer(second);
    settle();
    EXPECT_TRUE(nothing_is_left());
}

TEST_F(incoming, a_media_host_that_no_name_server_answers_for_gives_way_to_the_proxy_after_5_seconds) {
    name_server silent;
    root.write("/etc/resolv.conf", "nameserver 127.0.0.53\n");
    start_registered();
    far_party bob(*this, "bob");
    bob.dial({}, sdp_naming(bob, "nowhere.example"));
    expect_ringing(bob);
    user("hd");
    expect_final(bob, 200);
    // Makes sure that the query went out, so that the wait below measures a silent server and not
    // a lookup that never began.
    EXPECT_FALSE(silent.next_query().empty());
    const std::string port = ":" + std::to_string(bob.rtp_port);
    pass(4900ms);
    EXPECT_EQ(gateway().sessions().at(0).remote(), "0.0.0.0" + port);
    pass(200ms);
    EXPECT_EQ(gateway().sessions().at(0).remote(), "127.0.0.1" + port);
    EXPECT_EQ(gateway().sessions().at(0).dtmf_pt, 101);
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});
}

} // namespace
} // namespace quorin
