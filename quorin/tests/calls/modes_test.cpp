/*
 * Starts the agent under test with a "--mode" argument and checks how each mode changes what
 * transfer, flash, hold and hang-up do to the line. Commands go in through user() or press(), a
 * far_party plays the other end of each call, and the results are read from state(), ui(), sent()
 * and the gateway's channel modes. Most tests begin with connect(), which leaves bob's incoming
 * call answered. Reading ui() or sent() also empties it, so the order of the checks matters.
 */
#include "fixture/call_rig.h"

namespace quorin {
namespace {

using namespace testing;

struct modes : call_test {
    far_party connect(const char* mode) {
        start_registered({"--mode", mode});
        return answered("bob");
    }
};

// The REFER carries no Replaces, since the target was never called: "300" simply becomes sip:300
// at the registrar's address. The line is idle although bob has not yet answered the REFER.
TEST_F(modes, mode_1_transfers_as_soon_as_the_target_is_entered) {
    far_party bob = connect("1");
    press(":transfer", bob);
    user("300");
    EXPECT_EQ(expect("REFER").header("Refer-To"), "<sip:300@127.0.0.1:5070>");
    EXPECT_EQ(state(), LS_IDLE);
}

TEST_F(modes, a_state_that_a_mode_does_not_list_has_the_default_rows) {
    start_registered({"--mode", "1"});
    user("HWF");
    // The failure, the logout and the login are all events that must still lead somewhere under
    // mode 1. Registrations are not accepted in this test, so the login ends in LS_IDLE_ERROR and
    // not in LS_IDLE.
    EXPECT_EQ(state(), LS_HW_FAIL);
    user("HWOK");
    user(":logout");
    EXPECT_EQ(state(), LS_LOGOUT);
    user(":login");
    EXPECT_EQ(state(), LS_IDLE_ERROR);
}

// Those tables lack the state into which a callee's answer that holds us leads.
struct mode_without_held_ringing : testing::TestWithParam<const char*>, call_rig {};

TEST_P(mode_without_held_ringing, lets_the_user_hang_up_on_a_callee_who_answers_on_hold) {
    accepts_registers = true;
    start_registered({"--mode", GetParam()});
    user("hd");
    far_party carl = dialled("200");
    carl.respond(180);
    // The 200 needs its ACK even though carl holds us, and the line must then be in a state from
    // which "hu" still sends a BYE.
    carl.respond(200, carl.hold_sdp());
    expect("ACK");
    EXPECT_EQ(state(), LS_HELD_ON_REMOTE_RINGING);
    user("hu");
    expect_request(carl, "BYE");
    EXPECT_EQ(state(), LS_IDLE);
    EXPECT_TRUE(nothing_is_left());
}

INSTANTIATE_TEST_SUITE_P(modes, mode_without_held_ringing, testing::Values("1", "2", "3", "4"));

TEST_F(modes, mode_2_has_the_server_join_and_transfer) {
    far_party bob = connect("2");
    press("hf", bob);
    user("200");
    EXPECT_THAT(ui(), Contains("display HANGUP FOR BLNDXFR"));
    // Entering the number sends nothing yet. The INVITE comes only once await() lets the clock
    // run.
    EXPECT_THAT(sent(), IsEmpty());
    far_party carl(*this, await("INVITE sip:200@"));
    carl.respond(200, carl.sdp());
    expect("ACK");

    user(":conf");
    // Carl is sent to the conference and replaces bob's dialogue there, so the Replaces value
    // starts with bob's Call-ID. The line stays connected, which the :transfer below depends on.
    EXPECT_THAT(expect_request(carl, "REFER", 202).header("Refer-To"),
                StartsWith("<sip:conf_100@127.0.0.1:5070?Replaces=" + bob.call_id));
    EXPECT_EQ(state(), LS_CONNECTED);
    user(":transfer");
    EXPECT_THAT(expect_request(bob, "REFER", 202).header("Refer-To"),
                StartsWith("<sip:200@127.0.0.1:5070?Replaces="));
    EXPECT_EQ(state(), LS_IDLE);
}

TEST_F(modes, mode_2_transfers_on_a_hang_up_while_dialling_and_leaves_no_call_behind) {
    far_party bob = connect("2");
    press("hf", bob);
    user("200");
    far_party carl(*this, await("INVITE"));
    // Any provisional response will do: a CANCEL may go out only after one.
    carl.respond(100);
    user("hu");
    expect_request(bob, "REFER", 202);
    expect_request(carl, "CANCEL");
}

TEST_F(modes, mode_2_reports_its_start_and_a_failed_registration_in_the_new_dialect) {
    start({"--mode", "2", "--newui"});
    EXPECT_EQ(state(), LS_START_IN_PROGRESS);
    // An unanswered request over UDP times out after 64 × 500 ms = 32 s, so 33 s is just past the
    // failed registration.
    pass(33s);
    EXPECT_THAT(ui(), Contains(HasSubstr("phone-state: REGISTRY-FAIL\n")));
    accepts_registers = true;
    pass(20s);
    EXPECT_EQ(state(), LS_IDLE);
}

TEST_F(modes, mode_3_transfers_at_once_with_a_held_call_and_as_usual_without) {
    far_party bob = connect("3");
    press(":transfer", bob);
    EXPECT_EQ(state(), LS_CT_DIAL);
    // With no second call waiting, :transfer only held bob and asked for a number. The second
    // press renegotiates with him again before carl rings.
    press(":transfer", bob);

    far_party carl = ringing("carl");
    press("hf", bob);
    expect_final(carl, 200);
    user(":transfer");
    // Carl called us, so the target is his own address without the port that a dialled number
    // gets, and Replaces names the call he already has.
    EXPECT_THAT(expect_request(bob, "REFER", 202).header("Refer-To"),
                StartsWith("<sip:carl@127.0.0.1?Replaces=" + carl.call_id));
    EXPECT_EQ(state(), LS_IDLE);
}

TEST_F(modes, mode_4_passes_the_flash_to_the_server) {
    far_party bob = connect("4");
    user("hf");
    const sip_text info = expect_request(bob, "INFO");
    EXPECT_EQ(info.header("Content-Type"), "application/broadsoft");
    EXPECT_EQ(info.body(), "event flashhook\r\n");
    user(":transfer");
    // In this mode :transfer sends nothing and leaves the call as it was.
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_EQ(state(), LS_CONNECTED);
}

TEST_F(modes, mode_4_ends_a_retrieved_call_and_answers_the_next_by_itself) {
    far_party bob = connect("4");
    // The event is given straight to the line, with no user command. It ends bob's call and also
    // makes the line answer carl, who gets his 200 without an "hd".
    line_change_state(first_line(), LNE_RETRIEVE);
    expect_request(bob, "BYE");
    far_party carl = ringing("carl");
    expect_final(carl, 200);
    // These four seconds are the duration that ends the CDR.
    pass(4s);
    user("hu");
    EXPECT_THAT(ui().back(), AllOf(StartsWith("CDR I carl"), EndsWith(" 4")));
}

TEST_F(modes, mode_4_keeps_the_call_to_which_it_was_transferred) {
    far_party bob = connect("4");
    bob.refer("<sip:carl@127.0.0.1:5070>");
    far_party carl(*this, expect("INVITE"));
    expect("SIP/2.0 202");
    carl.respond(200, carl.sdp());
    expect("ACK");
    expect_request(bob, "NOTIFY");
    EXPECT_TRUE(bob.owns(await("BYE")));
    EXPECT_EQ(state(), LS_CONNECTED);
    // One channel is left, and it is on: bob's went with his BYE and carl's took over the voice.
    EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});
}

TEST_F(modes, mode_5_has_no_call_waiting_and_holds_only_one_call) {
    far_party bob = connect("5");
    far_party dora(*this, "dora");
    dora.dial();
    // Dora is told of ringing before she is refused as busy.
    expect("SIP/2.0 180");
    expect_final(dora, 486);

    press("hf", bob);
    far_party carl = dialled("200");
    EXPECT_THAT(ui(), Contains("display PRESS 'Esc' FOR UNATTENDED TRANSFER"));
    carl.respond(200, carl.sdp());
    expect("ACK");
    // Bob is held already, so neither command may hold carl as well. Both are ignored on the wire.
    user(":hold");
    user("hf");
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(modes, mode_5_takes_back_a_call_that_will_not_be_held) {
    far_party bob = connect("5");
    // The second round shows that a refused hold leaves the call fit for another attempt: after
    // each 488 the screen has bob as active again and his channel is on.
    for (const char* command : {"hf", ":hold"}) {
        user(command);
        expect_request(bob, "INVITE", 488);
        EXPECT_EQ(ui().back(), "callstate bob,Name,0");
        EXPECT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});
    }
}

TEST_F(modes, mode_5_calls_the_target_at_once_and_its_unattended_transfer_ends_both_calls) {
    far_party bob = connect("5");
    press(":transfer", bob);
    far_party carl = dialled("200");
    carl.respond(180);
    EXPECT_EQ(state(), LS_CT_WAITING);
    user(":btransfer");
    // No REFER is involved: the agent drops bob and cancels carl, who is still ringing.
    expect_request(bob, "BYE");
    expect_request(carl, "CANCEL");
    EXPECT_TRUE(nothing_is_left());
}

TEST_F(modes, mode_5_has_texts_of_its_own_in_the_new_dialect) {
    start_registered({"--mode", "5", "--newui"});
    // The line end in the pattern keeps a state from matching a longer name that begins with it.
    const auto in_state = [](const std::string& name) { return HasSubstr("phone-state: " + name + "\n"); };
    far_party bob = answered("bob");
    press(":hold", bob);
    hang_up(bob);
    EXPECT_THAT(ui(), ElementsAre("IDLE\nreason: hold\n", in_state("HOLDING"), "CALLEND\n",
                                  StartsWith("CDR\ndirection: IN\nnumber: bob\nname: Name\nstart: "),
                                  in_state("CALL-END")));
    // The line is still in CALL-END after bob's hang-up, so it is put down before the next call is
    // placed.
    user("hu");
    far_party carl = called("carl");
    press(":transfer", carl);
    dialled("200");
    EXPECT_THAT(ui(),
                ElementsAre(in_state("CT-DIAL"), "T_OB_DTMF 0",
                            "TRANSFERING\nmessage: HANGUP FOR BLIND TRANSFER\n", in_state("CT-WAITING")));
}

TEST_F(modes, mode_5_rings_once_more_before_it_gives_a_call_up) {
    set_keys({"UNANSWER_EXP=40"});
    start_registered({"--mode", "5"});
    ringing("bob");
    // ringing() has already taken the first 180, so this is the repeated one, and the 408 comes
    // after it.
    await("SIP/2.0 180");
    expect("SIP/2.0 408");
}

} // namespace
} // namespace quorin
