/*
 * Tests what can happen to a call once it is up: hold and resume, a second call, re-INVITEs that
 * collide or fail, digits, fax and a gateway that restarts. Most tests let connect bring up a call
 * from bob, then act as the user or a far party and compare three views: the SIP messages, the
 * texts to the user interface and the channel modes of the gateway. Helpers such as press,
 * renegotiate and hang_up carry an exchange through, while user followed by expect leaves it open
 * where the moment in between matters. Reading ui() or sent() also empties it, so a bare call
 * discards what came before.
 */
#include "fixture/call_rig.h"
#include "sip/reinvite_turns.h"

namespace quorin {
namespace {

using namespace testing;

// The mode lists have an entry for each open session in the order of the calls: {off, on} is a
// first call on hold and a second in talk, and a call that ends takes its entry with it.
constexpr auto off = MG_CHANNEL_OFF;
constexpr auto on = MG_CHANNEL_ON;

struct in_call : call_test {
    far_party connect(const texts& arguments = {}) {
        accepts_registers = true;
        start_registered(arguments);
        return answered("bob");
    }
};

TEST_F(in_call, the_user_holds_and_resumes) {
    far_party bob = connect();
    const sip_text hold = press(":hold", bob);
    EXPECT_EQ(hold.uri(), "sip:bob@127.0.0.1:5070;transport=udp");
    EXPECT_THAT(hold.header("Contact"), EndsWith(";transport=udp>"));
    // The hold is written in both the older form, a zero address, and the newer one, the sendonly
    // attribute.
    EXPECT_THAT(hold.body(), AllOf(HasSubstr("c=IN IP4 0.0.0.0"), HasSubstr("a=sendonly")));
    EXPECT_EQ(ui(), (texts{"LED:ON", "display HOLDING", "ss"}));
    EXPECT_EQ(gateway().modes(), channels{off});

    pass(7s);
    // The new port reaches the agent in bob's answer to the resume, and the gateway must then send
    // there. The 7 in the callstate text is the age of the call in seconds, time on hold included.
    bob.rtp_port = 7000;
    EXPECT_THAT(press(":hold", bob).body(), Not(AnyOf(HasSubstr("0.0.0.0"), HasSubstr("sendonly"))));
    EXPECT_EQ(ui(), (texts{"ss", "callstate bob,Name,7", "SCRI", "LED:OFF"}));
    EXPECT_EQ(gateway().modes(), channels{on});
    EXPECT_EQ(gateway().sessions().at(0).remote(), "10.0.0.9:7000");
}

TEST_F(in_call, the_peer_holds_and_may_resume_from_elsewhere) {
    far_party bob = connect();
    renegotiate(bob, bob.hold_sdp());
    EXPECT_EQ(ui(), texts{"music"});
    EXPECT_EQ(gateway().modes(), channels{off});
    // Moved so that the last check can tell a newly learnt address from the one that was kept over
    // the hold.
    bob.rtp_port += 100;
    renegotiate(bob, bob.sdp());
    EXPECT_EQ(ui(), texts{"ss"});
    EXPECT_EQ(gateway().modes(), channels{on});
    EXPECT_EQ(gateway().sessions().at(0).remote(), bob.rtp_address());
}

TEST_F(in_call, a_held_call_that_its_peer_resumes_takes_the_place_of_the_dial_tone) {
    far_party bob = connect();
    press("hf", bob);
    ui();
    renegotiate(bob, bob.sdp());
    pass(600ms);
    const std::string shown = "callstate bob,Name,0";
    EXPECT_EQ(ui(), (texts{"ss", shown, "SCRI", "LED:OFF", shown, "SCRI", "LED:OFF", "tonef5"}));
    EXPECT_EQ(gateway().modes(), channels{on});
}

TEST_F(in_call, a_held_call_that_its_peer_resumes_rings_until_it_is_picked_up) {
    far_party bob = connect();
    press(":hold", bob);
    // Hanging up on a held call does not end it: the line goes idle and bob stays connected in the
    // background.
    user("hu");
    renegotiate(bob, bob.sdp("recvonly")); // only a refresh
    renegotiate(bob, bob.hold_sdp());
    // Neither offer asks for talk in both directions, so the phone must not have begun to ring.
    EXPECT_EQ(state(), LS_IDLE);
    ui();

    // This offer does ask for talk. The user is called to the phone, but the channel stays off
    // until the handset is lifted.
    renegotiate(bob, bob.sdp());
    EXPECT_EQ(ui(), (texts{"SCRI PICK UP TO RECONNECT bob", "lchold"}));
    EXPECT_EQ(gateway().modes(), channels{off});
    user("hd");
    pass(600ms);
    EXPECT_EQ(ui(), (texts{"dial", "ss", "callstate bob,Name,0", "SCRI", "LED:OFF", "tonef5"}));
    EXPECT_EQ(gateway().modes(), channels{on});

    // The same again, except that the user hangs up instead of picking up, and that ends the call.
    press(":hold", bob);
    user("hu");
    renegotiate(bob, bob.sdp());
    user("hu");
    expect_request(bob, "BYE");
}

TEST_F(in_call, when_the_held_party_hangs_up_the_record_is_its_own) {
    far_party bob = connect({"--pending-lbc", "--mul-num", "--u2", "101"});
    user("5");
    press(":hold", bob);
    far_party carl(*this, "carl");
    carl.agent_user = "101";
    carl.dial();
    expect_ringing(carl);
    EXPECT_THAT(ui(), IsSupersetOf({"LINE1 PENDING bob", "LINE2 INCOMING carl"}));
    // Carl rings on the second line while bob is still held, and the line's own state stays with
    // bob.
    EXPECT_EQ(state(), LS_HOLDING);

    hang_up(bob);
    // The record must name bob, who left, and not carl, who is ringing at that moment.
    EXPECT_THAT(ui(), ElementsAre("bz", "display CALL END", StartsWith("CDR I #1bob \"Name\" ")));
    user(":retrieve2");
    EXPECT_THAT(expect_final(carl, 200).header("Contact"), StartsWith("<sip:101@"));
    EXPECT_THAT(ui(), Contains("LINE2 USED carl"));
}

struct pending_record_case {
    texts arguments;
    bool joined;         // in a conference with the other call, else only held behind it
    std::string written; // bob's record, with "@" for its start; empty for none
};

struct pending_party_leaves : in_call, WithParamInterface<pending_record_case> {
    // What the agent has told the user interface of its calls' ends.
    texts records() {
        texts found;
        // Searched for anywhere in the text, since the new dialect has CDR in its second line. All
        // other texts are discarded on the way.
        for (const std::string& text : ui())
            if (text.find("CDR") != std::string::npos)
                found.push_back(text);
        return found;
    }
};

TEST_P(pending_party_leaves, and_its_answered_call_gets_one_record_in_the_call_lists) {
    const pending_record_case& the = GetParam();
    far_party bob = connect(the.arguments);
    // Read right after the call is answered and before the clock moves, so it equals the start in
    // the record.
    const std::string start = std::to_string(platform::wall_time());
    pass(5s);
    press("hf", bob);
    far_party carl = called("carl");
    if (the.joined)
        press(":conf", bob);
    // With the 5 seconds before it this makes the duration of 8 in the expected records, so time
    // spent on hold or in the conference counts.
    pass(3s);

    hang_up(bob);
    texts expected;
    // Without an @ the list stays empty, and the case demands that no record is written at all.
    if (const size_t at = the.written.find('@'); at != std::string::npos)
        expected.push_back(std::string(the.written).replace(at, 1, start));
    EXPECT_EQ(records(), expected);
    EXPECT_EQ(state(), LS_CONNECTED);

    user("hu"); // carl's record follows, and bob's comes no second time
    expect_request(carl, "BYE");
    const texts last = records();
    // One record for carl wherever bob had one, and none where the dialect writes none.
    EXPECT_EQ(last.size(), expected.size());
    for (const std::string& record : last)
        EXPECT_THAT(record, AllOf(HasSubstr("carl"), Not(HasSubstr("bob"))));
    EXPECT_TRUE(nothing_is_left());
}

INSTANTIATE_TEST_SUITE_P(held_or_joined, pending_party_leaves,
                         Values(pending_record_case{{}, false, "CDR I bob \"Name\" @ 8"},
                                pending_record_case{{}, true, "CDR I bob \"Name\" @ 8"},
                                pending_record_case{{"--mul-num"}, false, "CDR I #1bob \"Name\" @ 8"},
                                pending_record_case{{"--newui"},
                                                    true,
                                                    "INFO CCP/1.0\ninfo-type: CDR\ndirection: IN\nnumber: "
                                                    "bob\nname: Name\nstart: @\nduration: 8\n\n"},
                                pending_record_case{{"--oldui"}, false, ""}));

TEST_F(in_call, a_second_call_waits_and_flashes_swap_the_two) {
    far_party bob = connect();
    far_party carl = ringing("carl");
    EXPECT_EQ(ui(), (texts{"T_OB_DTMF 0", "callstate bob,Name,0", "SCRI carl pending", "LED:ON"}));
    // Two calls are the limit, so a third is refused as busy without disturbing the other two.
    far_party third = ringing("dora");
    expect_final(third, 486);
    ui();

    // With a call waiting, one flash does two things: it puts bob on hold and answers carl.
    press("hf", bob);
    expect_final(carl, 200);
    EXPECT_EQ(ui(), (texts{"ss", "callstate carl,Name,0", "SCRI bob pending", "LED:ON"}));
    EXPECT_EQ(gateway().modes(), (channels{off, on}));
    // A party that was put on hold behind another call cannot renegotiate, and is refused without
    // losing its call.
    bob.reinvite(bob.sdp());
    expect_final(bob, 403);

    press("hf", carl);
    // The second flash holds carl, and bob gets the INVITE that resumes his call.
    expect_request(bob, "INVITE");
    EXPECT_EQ(gateway().modes(), (channels{on, off}));
    // Bob leaves while carl is on hold, so the next flash has only carl to resume.
    hang_up(bob);
    press("hf", carl);
    EXPECT_EQ(gateway().modes(), channels{on});
}

TEST_F(in_call, a_waiting_call_that_is_cancelled_or_never_taken_is_a_missed_one) {
    connect();
    far_party carl = ringing("carl");
    carl.cancel();
    // A CANCEL gets a 200 of its own, and the INVITE that it cancels ends with 487.
    expect("SIP/2.0 200");
    expect_final(carl, 487);
    EXPECT_THAT(ui(), IsSupersetOf({"CDR I carl \"Name\" 0 0", "LED:OFF"}));

    ringing("dora");
    // Just past the three minutes that a waiting call is given. Only the last message is checked,
    // as the waiting call has had provisional responses before it.
    pass(180'100ms);
    EXPECT_EQ(sent().back().status(), 408);
    EXPECT_THAT(ui(), IsSupersetOf({"CDR I dora \"Name\" 0 0", "LED:OFF"}));
    EXPECT_EQ(gateway().modes(), channels{on});
}

TEST_F(in_call, a_waiting_call_that_is_cancelled_after_the_registration_is_lost_is_no_longer_shown) {
    far_party bob = connect();
    far_party carl = ringing("carl");
    hang_up(bob);
    // With the registration lost the line comes to rest in LS_IDLE_ERROR rather than LS_IDLE, and
    // carl is still shown as pending there.
    line_change_state(first_line(), LNE_DISCONNECT);
    user("hu");
    ASSERT_EQ(state(), LS_IDLE_ERROR);
    ASSERT_THAT(ui(), Contains("SCRI carl pending"));
    carl.cancel();
    // The cancelled call must clear its notice and the lamp in this state too, and still be
    // recorded as missed.
    EXPECT_EQ(ui(), (texts{"CDR I carl \"Name\" 0 0", "SCRI", "LED:OFF"}));
}

TEST_F(in_call, a_call_that_waits_behind_one_that_ends_rings_as_soon_as_the_line_is_idle) {
    far_party bob = connect();
    far_party carl(*this, "carl");
    // Replaces carl by a new caller and discards the texts about his waiting, so that the ringing
    // checked below can only come from the line going idle.
    const auto comes_to_wait = [&] {
        carl = ringing("carl");
        ui();
    };
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"the peer hangs up, and the second call comes before the line shows idle",
         [&] {
             // Bob has gone but the line still shows the end of the call, so carl waits at first
             // and rings when that time is over.
             hang_up(bob);
             comes_to_wait();
             pass(2100ms);
         }},
        {"the user hangs up",
         [&] {
             comes_to_wait();
             user("hu");
             expect_request(bob, "BYE");
         }},
        {"the user's own call fails",
         [&] {
             // Here carl arrives while the line shows the failure of the user's own call to 200,
             // and rings once the user hangs up.
             user("hu");
             expect_request(bob, "BYE");
             user("hd");
             far_party dora = dialled("200");
             dora.respond(486);
             expect("ACK");
             comes_to_wait();
             user("hu");
         }},
    };
    for (const auto& [way, bring_to_idle] : ways) {
        SCOPED_TRACE(way);
        bring_to_idle();
        EXPECT_THAT(ui(), IsSupersetOf({"ci(carl,Name)", "rg1"}));
        EXPECT_EQ(state(), LS_RINGING);
        user("hd");
        expect_final(carl, 200);
        EXPECT_EQ(gateway().modes(), channels{on});
        // The call just answered is the current one for the next way.
        bob = carl;
    }
}

TEST_F(in_call, a_waiting_call_that_begins_to_ring_has_its_whole_time_to_be_answered) {
    far_party bob = connect();
    far_party carl = ringing("carl");
    pass(150s); // a 180 each minute meanwhile
    EXPECT_THAT(sent(), SizeIs(2));
    user("hu");
    expect_request(bob, "BYE");
    // Together 329 seconds since carl called, well beyond the 180 after which a waiting call is
    // given up. The time must therefore start anew when the phone begins to ring, and one second
    // of it is left here.
    pass(179s);
    EXPECT_EQ(state(), LS_RINGING);
    EXPECT_THAT(sent(), AllOf(SizeIs(3), Each(Property(&sip_text::status, 180))));
    user("hd");
    expect_final(carl, 200);
}

struct dispatch_case {
    const char* command;
    texts to_current; // the beginnings of what each party is sent
    texts to_waiting;
    channels afterwards;
};

struct dispatch : in_call, WithParamInterface<dispatch_case> {};

TEST_P(dispatch, decides_on_the_waiting_call) {
    const far_party bob = connect({"--dispatch"});
    // Must have no effect on the call with bob; otherwise the texts and modes checked below would
    // differ.
    user(GetParam().command); // nobody waits yet
    ui();
    ringing("carl");
    EXPECT_EQ(ui(), (texts{"T_OB_DTMF 0", "PEND-1carl"}));

    user(GetParam().command);
    texts to_current;
    texts to_waiting;
    // Sorts the messages by dialog: whatever is not bob's went to carl. For a response uri()
    // yields the second word of its first line, which is the status, as in "200".
    for (const sip_text& message : sent())
        (bob.owns(message) ? to_current : to_waiting)
            .push_back(message.status() ? message.uri() : message.method());
    EXPECT_EQ(to_current, GetParam().to_current);
    EXPECT_EQ(to_waiting, GetParam().to_waiting);
    EXPECT_EQ(gateway().modes(), GetParam().afterwards);
    EXPECT_EQ(state(), LS_CONNECTED);
}

// The answer to DISPATCH 1 shows no INVITE to hold carl, because that one waits for his ACK, which
// this test does not send. DISPATCH 5 holds bob at once, as his dialog has nothing outstanding.
INSTANTIATE_TEST_SUITE_P(answers, dispatch,
                         Values(dispatch_case{"DISPATCH 1", {}, {"200"}, {on, off}},
                                dispatch_case{"DISPATCH 2", {}, {"486"}, {on}},
                                dispatch_case{"DISPATCH 3", {}, {}, {on, off}},
                                dispatch_case{"DISPATCH 4", {"BYE"}, {"200"}, {on}},
                                dispatch_case{"DISPATCH 5", {"INVITE"}, {"200"}, {off, on}}));

TEST_F(in_call, a_challenged_reinvite_is_repeated_in_its_dialog_however_often_the_call_is_held) {
    far_party bob = connect();
    for (int count = 0; count < 8; ++count) {
        user(":hold");
        const sip_text first = expect("INVITE");
        // Each round brings a fresh challenge, so the agent cannot get by on credentials from an
        // earlier one, and a limit on attempts must not add up over several holds.
        bob.respond_to(first, 401, "", {R"(WWW-Authenticate: Digest realm="r", nonce="n")"});
        expect("ACK");
        const sip_text again = expect_request(bob, "INVITE");
        EXPECT_EQ(again.header("To"), first.header("To"));
        // The repeat is a new request in the same dialog: next number, same tags and same offer,
        // now with credentials.
        EXPECT_EQ(again.cseq(), first.cseq() + 1);
        EXPECT_EQ(again.body(), first.body());
        EXPECT_TRUE(again.has("Authorization"));
    }
}

// The hold re-INVITE of "keep and hold" goes once the peer has the 200. A peer that has had every repeat of
// it without a word is hung up on instead.
struct kept_call_is_held : in_call, WithParamInterface<bool> {};

TEST_P(kept_call_is_held, once_its_answer_has_arrived) {
    const bool acknowledges = GetParam();
    connect({"--dispatch"});
    far_party carl = ringing("carl");
    user("DISPATCH 1");
    const sip_text ok = expect("SIP/2.0 200");
    // Shorter than the 500 milliseconds after which SIP first repeats a 200, so silence here means
    // that the hold is being kept back.
    pass(400ms);
    EXPECT_THAT(sent(), IsEmpty());

    if (acknowledges)
        carl.ack(ok);
    // With the 400 milliseconds above, the silent case reaches 10.4 seconds after the 200, just
    // past the point where the agent gives up.
    pass(acknowledges ? 0s : 10s);
    const std::vector<sip_text> out = sent();
    // The first request after the 200. What precedes it may only be repeats of that 200, and
    // nothing may follow it.
    const auto next =
        std::ranges::find_if(out, [](const sip_text& message) { return message.status() == 0; });
    ASSERT_NE(next, out.end());
    EXPECT_TRUE(
        std::all_of(out.begin(), next, [](const sip_text& before) { return before.status() == 200; }));
    EXPECT_EQ(next->at - ok.at, acknowledges ? 400 : 10'000);
    EXPECT_TRUE(carl.owns(*next));
    EXPECT_EQ(next->method(), acknowledges ? "INVITE" : "BYE");
    EXPECT_EQ(next + 1, out.end());
    if (acknowledges) {
        EXPECT_THAT(next->body(), HasSubstr("a=sendonly"));
        EXPECT_EQ(gateway().modes(), (channels{on, off}));
    } else {
        // The call with bob is back in front, ten seconds old, and has the one channel that is
        // left.
        EXPECT_THAT(ui(), Contains("callstate bob,Name,10"));
        EXPECT_EQ(gateway().modes(), channels{on});
    }
}

INSTANTIATE_TEST_SUITE_P(by_its_ack_or_after_its_repeats, kept_call_is_held, Bool());

TEST_F(in_call, a_reinvite_waits_until_the_one_before_it_has_its_final_response) {
    far_party bob = connect();
    user(":hold");
    // The resume is asked for while the hold is unanswered, and must not go out yet: a dialog may
    // have one INVITE under way at a time.
    user(":hold");
    const sip_text hold = expect("INVITE");
    pass(1s);
    EXPECT_THAT(sent(), Each(Property(&sip_text::cseq, hold.cseq()))); // its repeats alone
    EXPECT_EQ(gateway().modes(), channels{on});

    // The final response frees the dialog, and the resume that was kept back follows the ACK
    // without another key press.
    bob.respond_to(hold, 200, bob.sdp("recvonly"));
    expect("ACK");
    const sip_text resume = expect_request(bob, "INVITE");
    EXPECT_EQ(resume.cseq(), hold.cseq() + 1);
    EXPECT_THAT(resume.body(), Not(HasSubstr("sendonly")));
    EXPECT_EQ(gateway().modes(), channels{on});

    bob.reinvite(bob.sdp());
    expect("SIP/2.0 100");
    // The other direction: a re-INVITE from the peer blocks ours until the ACK for our 200 has
    // come, not merely until that 200 is sent.
    const sip_text ok = expect("SIP/2.0 200");
    user(":hold"); // before the ACK of that 200
    EXPECT_THAT(sent(), IsEmpty());
    bob.ack(ok);
    expect_request(bob, "INVITE");
    EXPECT_EQ(state(), LS_HOLDING);
}

TEST_F(in_call, a_reinvite_waits_for_the_ack_of_our_refusal_of_the_peers) {
    far_party bob = connect();
    const std::pair<header_lines, int> cases[] = {{{sdp_type, "Require: foo"}, 420},
                                                  {{"Content-Type: text/plain"}, 415}};
    // These two are turned away for their headers, before the offer itself is looked at. The first
    // round holds the call and the second resumes it, so it ends connected.
    for (const auto& [headers, status] : cases) { // a hold, then a resume
        bob.request("INVITE", headers, bob.sdp());
        const sip_text refusal = expect("SIP/2.0 ");
        EXPECT_EQ(refusal.status(), status);
        user(":hold"); // before the ACK of that refusal
        EXPECT_THAT(sent(), IsEmpty()) << status;
        bob.ack(refusal);
        expect_request(bob, "INVITE");
    }
    EXPECT_EQ(state(), LS_CONNECTED);
}

// A refusal by the re-INVITE's own handler ends a call in talk, but one that is held or that waits stays, and
// its next re-INVITE waits for that ACK too.
TEST_F(in_call, a_reinvite_waits_for_the_ack_of_our_refusal_of_the_peers_for_a_held_or_waiting_call) {
    far_party bob = connect();
    const std::pair<std::string, int> offers[] = {{"no SDP", 400}, {bob.fax_sdp(), 606}};
    for (const auto& [offer, status] : offers) {
        press(":hold", bob);
        bob.reinvite(offer);
        // The refusal is the last of the answers, as a provisional one may come before it.
        const std::vector<sip_text> answers = sent();
        ASSERT_THAT(answers, Not(IsEmpty()));
        EXPECT_EQ(answers.back().status(), status);
        user(":hold"); // the resume, before the ACK of that refusal
        EXPECT_THAT(sent(), IsEmpty()) << status;
        bob.ack(answers.back());
        expect_request(bob, "INVITE");
        EXPECT_EQ(state(), LS_CONNECTED) << status;
    }

    far_party carl = ringing("carl");
    press("hf", bob);
    expect_final(carl, 200);
    // Bob is now held behind carl, where a re-INVITE is refused with 403. The flash that brings
    // him back must wait for the ACK of that refusal.
    bob.reinvite(bob.sdp());
    const sip_text refusal = expect("SIP/2.0 403");
    press("hf", carl);
    EXPECT_THAT(sent(), IsEmpty()); // bob's resume
    bob.ack(refusal);
    expect_request(bob, "INVITE");
    EXPECT_EQ(gateway().modes(), (channels{on, off}));
}

// The random number picks a step of 10 milliseconds in the window and wraps at its end. For the
// side that owns the Call-ID 190 gives 2100 + 1900 = 4000 and 191 starts over at 2100; for the
// other side 200 gives 2000 and 201 gives 0. The windows do not overlap, so two sides that
// collided cannot choose the same moment again.
TEST(reinvite_repeat_wait, lies_in_the_window_of_the_side_that_waits) {
    const std::tuple<bool, uint32_t, int64_t> cases[] = {
        {true, 0, 2100}, {true, 1, 2110}, {true, 190, 4000},  {true, 191, 2100},
        {false, 0, 0},   {false, 7, 70},  {false, 200, 2000}, {false, 201, 0},
    };
    for (const auto& [owns_call_id, random, wait] : cases)
        EXPECT_EQ(reinvite_repeat_wait(owns_call_id, random).count(), wait) << owns_call_id << " " << random;
}

struct refused_with_491 : in_call, WithParamInterface<bool> {
    // This side made the Call-ID when it placed the call.
    far_party call_up(bool placed) {
        if (!placed)
            return connect();
        accepts_registers = true;
        start_registered();
        return called("bob");
    }
};

TEST_P(refused_with_491, a_reinvite_goes_once_more_within_the_window_and_then_holds_or_resumes) {
    const bool placed = GetParam();
    far_party bob = call_up(placed);
    const int64_t earliest = placed ? 2100 : 0;
    const int64_t latest = placed ? 4000 : 2000;
    const auto holds = [](const sip_text& offer) {
        return offer.body().find("a=sendonly") != std::string::npos;
    };
    // Each press of the key turns the call round, so the four rounds test the repeat of a hold and
    // of a resume twice over.
    for (const line_state wanted : {LS_HOLDING, LS_CONNECTED, LS_HOLDING, LS_CONNECTED}) {
        user(":hold");
        const sip_text first = expect("INVITE");
        const int64_t refused_at = now();
        bob.respond_to(first, 491);
        expect("ACK");
        if (earliest > 0) {
            // Stops 10 milliseconds short of the window, where nothing may have been sent. A
            // window that opens at 0 has no such time before it.
            pass(milliseconds(earliest - 10));
            EXPECT_THAT(sent(), IsEmpty());
        }
        // The limit lies beyond the longest wait of 4 seconds, so a repeat that is too late is
        // still caught and fails the check of the time.
        const sip_text again = await("INVITE", 5s);
        EXPECT_THAT(again.at - refused_at, AllOf(Ge(earliest), Le(latest)));
        // The repeat must take a new number, and it must carry the same intent as the request that
        // was refused.
        EXPECT_EQ(again.cseq(), first.cseq() + 1);
        EXPECT_EQ(holds(first), wanted == LS_HOLDING);
        EXPECT_EQ(holds(again), wanted == LS_HOLDING);
        bob.respond_to(again, 200, bob.sdp(wanted == LS_HOLDING ? "recvonly" : ""));
        expect("ACK");
        EXPECT_EQ(state(), wanted);
        EXPECT_EQ(gateway().modes(), channels{wanted == LS_HOLDING ? off : on});
    }
}

INSTANTIATE_TEST_SUITE_P(by_the_side_that_made_the_call_id_or_not, refused_with_491, Bool());

TEST_F(in_call, a_reinvite_refused_with_491_twice_fails_as_any_refused_one) {
    far_party bob = connect();
    press(":hold", bob);
    user(":hold");
    // The first refusal meets the resume and the second its one repeat. Bob made the Call-ID, so
    // that repeat comes within 2 seconds and the 3 allowed are enough.
    for (int refusal = 0; refusal < 2; ++refusal) {
        bob.respond_to(await("INVITE", 3s), 491);
        expect("ACK");
    }
    expect_request(bob, "BYE");
    EXPECT_THAT(ui(), Contains("display CALL END"));
    // Longer than any wait before a repeat, to show that none is left over once the call has
    // ended.
    pass(10s);
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_TRUE(nothing_is_left());
}

struct failed_resume : in_call, WithParamInterface<std::tuple<const char*, int>> {};

TEST_P(failed_resume, ends_the_call_on_the_wire_whether_or_not_the_table_has_a_row) {
    const auto [mode, status] = GetParam();
    far_party bob = connect({"--mode", mode});
    user(":hold");
    // A hold that is refused leaves the call in talk, whatever the status. Only the failure of a
    // resume, below, costs the call.
    expect_request(bob, "INVITE", 500);
    user(":hold");
    expect_request(bob, "INVITE", 488);
    EXPECT_EQ(state(), LS_CONNECTED);

    press(":hold", bob);
    user(":hold");
    bob.respond_to(expect("INVITE"), status);
    // A 100 is no final response, so the INVITE stays open until its transaction times out after
    // 32 seconds. A 500 takes effect at once.
    pass(status == 100 ? 32'100ms : 0ms);
    EXPECT_EQ(sent().back().method(), "BYE");
    EXPECT_THAT(ui(), Contains("display CALL END"));
    EXPECT_TRUE(nothing_is_left());
}

// Each of the two modes is tried with a refusal and with silence, four cases in all.
INSTANTIATE_TEST_SUITE_P(refused_or_unanswered, failed_resume, Combine(Values("0", "3"), Values(500, 100)));

TEST_F(in_call, a_reinvite_with_bad_sdp_is_refused_and_ends_the_call) {
    far_party bob = connect();
    bob.reinvite("no SDP");
    // The refusal must carry the tag of the existing dialog, as a new tag would not belong to this
    // call.
    EXPECT_EQ(expect("SIP/2.0 400").parameter("To", "tag"), bob.agent_tag);
    expect("BYE");
    EXPECT_EQ(state(), LS_CALL_END);
}

TEST_F(in_call, digits_go_out_in_the_form_that_is_configured_or_that_the_peer_accepts) {
    far_party bob = connect({"--obddtmf", "1"});
    user("5");
    // In this form the digit goes through the gateway with the voice, and no SIP message is
    // needed.
    EXPECT_EQ(gateway().sessions().at(0).digits, "5");

    // Set directly, since the form is changed in the middle of a call.
    gi_outband_dtmf_type = 3;
    user("0");
    const sip_text event = expect_request(bob, "INFO");
    EXPECT_EQ(event.header("Content-Type"), "audio/telephone-event");
    // The length is given because the body starts with a NUL, where a plain literal would end. The
    // last two bytes are the duration, 0x00a0 = 160, as in the relay form below.
    EXPECT_EQ(event.body(), std::string("\x00\x07\x00\xa0", 4));
    user("5"); // its third byte is a NUL too
    EXPECT_EQ(expect_request(bob, "INFO").body(), std::string("\x05\x07\x00\xa0", 4));

    // The peer's Accept header names the relay form, and from here on that overrides the
    // configured one.
    bob.request("INVITE", {sdp_type, "Accept: application/sdp, application/dtmf-relay"}, bob.sdp());
    sent();
    EXPECT_THAT(ui(), Contains("T_OB_DTMF 1"));
    user("#");
    const sip_text relay = expect_request(bob, "INFO");
    EXPECT_EQ(relay.header("Content-Type"), "application/dtmf-relay");
    EXPECT_EQ(relay.body(), "signal=#\r\nDuration=160\r\n");
}

TEST_F(in_call, an_info_reaches_the_user_interface) {
    far_party bob = connect();
    // A calling number takes precedence over a Signal line in the same body, and a body that
    // starts with Duration tells the user nothing.
    const std::pair<const char*, texts> cases[] = {
        {"Signal= 5\r\nDuration=160\r\n", {"DTMF 5"}},
        {"Signal=\r\n calling-number: 1234\r\nSignal=6\r\n", {"SCRI 1234 pending"}},
        {"stop CallWaitingTone", {"SCRI"}},
        {"Duration=160\r\nSignal=5", {}},
    };
    for (const auto& [body, told] : cases) {
        bob.request("INFO", {"Content-Type: application/dtmf-relay"}, body);
        expect("SIP/2.0 200");
        EXPECT_EQ(ui(), told) << body;
    }
    // These requests bring no digit of their own. The digits told count up from 0, and the
    // eleventh request is back at 0.
    for (int count = 0; count < 11; ++count) {
        bob.request("INFO", {"Content-Type: audio/telephone-event"});
        EXPECT_EQ(ui(), texts{"DTMF " + std::to_string(count % 10)});
    }
}

TEST_F(in_call, either_side_switches_to_fax_and_a_refusal_brings_the_voice_back) {
    far_party bob = connect({"--t38"});
    user("ced");
    // The voice is silenced as soon as the fax is offered, and comes back when the peer refuses
    // it.
    EXPECT_EQ(gateway().modes(), channels{off});
    EXPECT_THAT(expect_request(bob, "INVITE", 488).body(), HasSubstr("m=image 4000 udptl t38"));
    EXPECT_EQ(gateway().modes(), channels{on});
    // The offers after a refused fax must be for audio again. The second press only resumes the
    // call.
    EXPECT_THAT(press(":hold", bob).body(), HasSubstr("m=audio"));
    press(":hold", bob);

    switch_to_fax(bob);
    EXPECT_EQ(gateway().sessions().at(0).codec(), "t38fax");
    EXPECT_EQ(gateway().modes(), channels{on});
    user("hu");
    expect_request(bob, "BYE");

    far_party carl = answered("carl");
    // Here the peer asks for the fax, and the answer itself already agrees to it.
    EXPECT_THAT(renegotiate(carl, carl.fax_sdp()).body(), HasSubstr("m=image"));
    EXPECT_EQ(ui(), texts{"T38"});
    EXPECT_EQ(gateway().sessions().at(0).codec(), "t38fax");
    EXPECT_EQ(gateway().modes(), channels{on});
}

// "127.0.0.1:4000", from "c=IN IP4 127.0.0.1" and "m=image 4000 udptl t38".
std::string fax_address_in(const sip_text& message) {
    const std::string body = message.body();
    // Returns what stands between the given start and the next blank or carriage return, or up to
    // the end if there is neither. For "m=image 4000 udptl" that is "4000"; a start that does not
    // occur gives an empty field.
    const auto field = [&](const std::string& start) {
        const size_t from = body.find(start);
        if (from == std::string::npos)
            return std::string();
        const size_t begin = from + start.size();
        return body.substr(begin, body.find_first_of(" \r", begin) - begin);
    };
    return field("c=IN IP4 ") + ":" + field("m=image ");
}

// The fax has a session of its own in place of the voice's, which the gateway may open at the voice's port or
// at another.
struct fax_switch : in_call {
    // With a gateway that gives the fax the port that the voice has just left, or a port of its own.
    void either_side_switches(bool port_moves) {
        if (!port_moves)
            gateway().reuse_ports();
        far_party bob = connect({"--t38"});
        const std::string voice = gateway().sessions().at(0).local();
        user("ced");
        const sip_text offer = expect("INVITE");
        // The offer goes out before the fax has a session, so it can only name the address that
        // the voice is using.
        EXPECT_EQ(fax_address_in(offer), voice);
        bob.respond_to(offer, 200, bob.fax_sdp());
        expect("ACK");
        std::string offered = voice;
        if (port_moves) { // the peer is told where the fax is now
            const sip_text update = expect("INVITE");
            offered = fax_address_in(update);
            EXPECT_NE(offered, voice);
            bob.respond_to(update, 200, bob.fax_sdp());
            expect("ACK");
        }
        // No further INVITE may follow, whether the port moved or not; an update that set off
        // another would go on without end.
        pass(1s);
        EXPECT_THAT(sent(), IsEmpty());
        // The session of the voice must be gone, and the one for the fax must send to where the
        // peer's last answer said.
        ASSERT_EQ(gateway().open_sessions(), 1u);
        EXPECT_EQ(gateway().sessions().at(0).local(), offered);
        EXPECT_EQ(gateway().sessions().at(0).codec(), "t38fax");
        EXPECT_EQ(gateway().sessions().at(0).remote(), bob.rtp_address());
        EXPECT_EQ(gateway().modes(), channels{on});
        user("hu");
        expect_request(bob, "BYE");

        far_party carl = answered("carl");
        // When the peer starts the switch, the session is there before the answer is written, so
        // the answer names its port and no update is needed.
        const sip_text answer = renegotiate(carl, carl.fax_sdp());
        ASSERT_EQ(gateway().open_sessions(), 1u);
        EXPECT_EQ(gateway().sessions().at(0).codec(), "t38fax");
        EXPECT_EQ(fax_address_in(answer), gateway().sessions().at(0).local());
    }
};

TEST_F(fax_switch, keeps_the_port_of_the_voice_where_the_gateway_opens_it_there) {
    either_side_switches(false);
}

TEST_F(fax_switch, names_the_port_that_the_gateway_has_chosen) { either_side_switches(true); }

TEST_F(in_call, after_the_gateway_has_died_both_calls_can_be_ended_and_the_next_one_works) {
    far_party bob = connect();
    press("hf", bob);
    far_party carl = called("carl");
    // Takes the sessions of both calls with it, while the calls themselves go on as far as SIP is
    // concerned.
    gateway().die();
    user("hu");
    expect_request(carl, "BYE");
    // Bob is resumed while there is no gateway to serve him, and the exchange on the wire must
    // still complete.
    press(":retrieve", bob);
    gateway().come_back();
    pass(1100ms);
    user("hu");
    expect_request(bob, "BYE");

    answered("dora");
    // A single channel: nothing of the two earlier calls may be left in the gateway that came
    // back.
    EXPECT_EQ(gateway().modes(), channels{on});
}

TEST_F(in_call, a_call_that_rang_while_the_gateway_restarted_is_answered_with_voice) {
    far_party bob = connect();
    far_party carl = ringing("carl");
    gateway().die();
    gateway().come_back();
    pass(1100ms);
    // Bob's session was lost in the restart, and his hanging up must not take carl's call along.
    hang_up(bob);
    ui();

    user("hf");
    EXPECT_THAT(expect_final(carl, 200).body(), HasSubstr("m=audio 4004 "));
    EXPECT_EQ(gateway().modes(), channels{on});
    // The session must be one in the restarted gateway, and be tied to carl rather than to bob.
    EXPECT_EQ(gateway().sessions().at(0).remote(), carl.rtp_address());
}

} // namespace
} // namespace quorin
