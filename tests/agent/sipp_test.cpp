// SIPp as the far party, in scenarios that a strict peer plays: the telephone's answers and its gateway's
// voice are what the scenario and the capture judge.
#include "party.h"
#include "support/capture.h"
#include "support/network.h"
#include "support/peers.h"
#include "support/sipp.h"

namespace agent {
namespace {

using support::sipp;

struct sipp_call : testing::Test {
    static constexpr uint16_t phone_port = 6100;

    void SetUp() override { ASSERT_TRUE(phone.is_ready()); }

    // A scenario that calls the telephone directly.
    sipp::options calling(std::string scenario) const {
        return {.scenario = std::move(scenario),
                .target = "127.0.0.1:" + std::to_string(phone_port),
                .service = phone.number()};
    }

    // Judges by the packets sent to SIPp's media port, so it tells that voice goes out, not how it
    // sounds.
    AssertionResult voice_flows() const { return wire.flows({.to = sipp::media_port}); }
    AssertionResult no_voice_goes_out() const { return wire.stays_quiet({.to = sipp::media_port}); }

    support::private_network network;
    support::capture wire;
    support::kamailio server;
    party phone{100, 800};
};

struct hold_form {
    std::string name;
    std::string address;   // of the held offer
    std::string direction; // its attribute
    std::string answer;    // what the answer to it must hold
};

// The test names come from this; without it googletest would print the struct's bytes, which make
// no valid name.
std::ostream& operator<<(std::ostream& out, const hold_form& form) { return out << form.name; }

struct peer_holds : sipp_call, testing::WithParamInterface<hold_form> {};

INSTANTIATE_TEST_SUITE_P(, peer_holds,
                         testing::Values(hold_form{"sendonly", "127.0.0.1", "sendonly", "a=recvonly"},
                                         hold_form{"inactive", "127.0.0.1", "inactive", "a=inactive"},
                                         hold_form{"null_address", "0.0.0.0", "sendrecv", "m=audio"}),
                         testing::PrintToStringParamName());

TEST_P(peer_holds, the_telephone_shows_it_sends_no_voice_and_takes_the_call_back_on_resume) {
    sipp::options how = calling("holds.xml");
    how.keys = {{"hold_address", GetParam().address},
                {"hold_direction", GetParam().direction},
                {"held_answer", GetParam().answer}};
    sipp peer(how);
    ASSERT_TRUE(phone.answers("sipp"));
    ASSERT_TRUE(voice_flows());

    // The scenario decides when to hold and resume, so the test follows the telephone's texts:
    // silence is looked for after music and before ss, and voice again after that.
    ASSERT_TRUE(phone.says("music"));
    EXPECT_TRUE(no_voice_goes_out());
    ASSERT_TRUE(phone.says("ss"));
    ASSERT_TRUE(voice_flows());

    EXPECT_TRUE(phone.says("display CALL END"));
    EXPECT_TRUE(peer.succeeds());
    EXPECT_TRUE(phone.has_no_call());
}

TEST_F(sipp_call, a_hold_refused_with_491_is_tried_again_and_holds) {
    sipp peer(calling("refuses_hold.xml"));
    ASSERT_TRUE(phone.answers("sipp"));
    ASSERT_TRUE(voice_flows());

    phone.send({":hold"});
    ASSERT_TRUE(phone.says("display HOLDING"));
    // SIPp placed this call, so the ACKs that reach it belong to the hold's re-INVITEs: one for
    // the 491, one for the response to the second try. Looking for silence before both could catch
    // voice still flowing.
    ASSERT_TRUE(support::eventually([&] { return wire.count({.to = sipp::port, .beginning = "ACK "}) == 2; }))
        << wire.count({.to = sipp::port, .beginning = "INVITE "}) << " re-INVITEs";
    EXPECT_TRUE(no_voice_goes_out());

    phone.send({":hold"});
    EXPECT_TRUE(voice_flows());
    EXPECT_TRUE(phone.says("display CALL END"));
    EXPECT_TRUE(peer.succeeds());
}

TEST_F(sipp_call, an_offer_of_audio_and_video_gets_an_answer_line_for_each) {
    // An SDP answer must have as many m= lines as its offer, in the same order, even for a stream
    // that it refuses.
    sipp peer(calling("two_streams.xml"));
    ASSERT_TRUE(phone.answers("sipp"));
    EXPECT_TRUE(voice_flows());
    EXPECT_TRUE(phone.says("display CALL END"));
    EXPECT_TRUE(peer.succeeds());
}

TEST_F(sipp_call, a_call_cancelled_while_it_rings_leaves_nothing) {
    sipp peer(calling("cancels.xml"));
    // Waits for the ring and leaves the handset down, so that the CANCEL meets a call that still
    // rings.
    ASSERT_TRUE(phone.says("ci(sipp,"));
    EXPECT_TRUE(phone.says("CDR I sipp"));
    EXPECT_TRUE(peer.succeeds());
    EXPECT_TRUE(phone.has_no_call());
}

TEST_F(sipp_call, a_bye_with_a_wrong_tag_gets_481_and_the_call_goes_on) {
    sipp peer(calling("wrong_tag.xml"));
    ASSERT_TRUE(phone.answers("sipp"));
    // Voice proves that the call goes on only once the 481 is out; seen earlier, it could be from
    // before the wrong BYE.
    ASSERT_TRUE(
        support::eventually([&] { return wire.count({.to = sipp::port, .beginning = "SIP/2.0 481"}) > 0; }));
    EXPECT_TRUE(voice_flows());
    EXPECT_TRUE(phone.says("display CALL END"));
    // One BYE with the wrong tag and one that ends the call.
    EXPECT_EQ(wire.count({.to = phone_port, .beginning = "BYE "}), 2);
    EXPECT_TRUE(peer.succeeds());
}

// The callee is called directly: a proxy would answer 100 at once.
TEST_F(sipp_call, a_call_given_up_before_any_response_is_cancelled_only_once_the_callee_rings) {
    sipp peer({.scenario = "rings_late.xml"});
    phone.dial(std::string(sipp::user) + "@127.0.0.1:" + std::to_string(sipp::port));
    // Hanging up before the INVITE is out would test a call that had not left the telephone.
    ASSERT_TRUE(
        support::eventually([&] { return wire.count({.to = sipp::port, .beginning = "INVITE "}) > 0; }));
    phone.send({"hu"});
    EXPECT_TRUE(phone.says("CDR O "));
    // SIP lets a CANCEL go only after a provisional response, so the agent must remember the
    // hang-up until the callee rings.
    EXPECT_TRUE(peer.succeeds());
    EXPECT_EQ(wire.count({.to = sipp::port, .beginning = "CANCEL "}), 1U);
    EXPECT_TRUE(phone.has_no_call());
}

TEST_F(sipp_call, early_media_is_heard_before_the_answer) {
    sipp peer({.scenario = "early_media.xml", .service = sipp::user, .registers = true, .tone = 600});
    phone.dial(sipp::user);
    ASSERT_TRUE(phone.hears({600}));
    // The call runs through Kamailio, so the callee's 200 would arrive at its port; none yet means
    // that the tone came as early media.
    EXPECT_EQ(wire.count({.to = support::kamailio::port, .beginning = "SIP/2.0 200"}), 0)
        << "it has answered";
    ASSERT_TRUE(phone.says("CONNECTED"));
    phone.send({"hu"});
    EXPECT_TRUE(peer.succeeds());
    EXPECT_TRUE(phone.has_no_call());
}

TEST_F(sipp_call, calls_to_its_built_in_answering_scenario_carry_voice) {
    constexpr int calls = 3;
    // SIPp is told to expect as many calls as the loop places, so the two numbers must stay the
    // same for it to succeed.
    sipp peer({.scenario = "uas", .service = sipp::user, .calls = calls, .registers = true});
    for (int i = 0; i < calls; ++i) {
        phone.dial(sipp::user);
        ASSERT_TRUE(phone.says("CONNECTED"));
        ASSERT_TRUE(phone.hears({phone.tone()})); // it echoes
        phone.send({"hu"});
        ASSERT_TRUE(phone.has_no_call());
    }
    EXPECT_TRUE(peer.succeeds());
}

} // namespace
} // namespace agent
