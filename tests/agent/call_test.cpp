#include "exchange.h"

namespace agent {
namespace {

enum class caller { phone, softphone };

std::ostream& operator<<(std::ostream& out, caller who) {
    return out << (who == caller::phone ? "placed" : "received");
}

// The two ends of a dialog keep different routes and counters, so everything is tried from both.
struct established_call : exchange, testing::WithParamInterface<caller> {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(exchange::SetUp());
        GetParam() == caller::phone ? call_alice() : be_called_by_alice();
    }
};

INSTANTIATE_TEST_SUITE_P(, established_call, testing::Values(caller::phone, caller::softphone),
                         testing::PrintToStringParamName());

TEST_P(established_call, we_hold_resume_send_a_digit_and_hang_up) {
    phone.send({":hold"});
    ASSERT_TRUE(phone.says("display HOLDING"));
    ASSERT_TRUE(hear_nothing(phone, alice));
    phone.send({":hold"});
    ASSERT_TRUE(talks_with_alice(phone));

    phone.send({"5"});
    EXPECT_TRUE(alice.reports("CALL_DTMF_START", R"("param":"5")"));

    phone.send({"hu"});
    EXPECT_TRUE(alice.reports("CALL_CLOSED"));
    EXPECT_TRUE(phone.has_no_call());
}

TEST_P(established_call, the_softphone_holds_resumes_sends_a_digit_and_hangs_up) {
    alice.command("hold"); // by direction, with its own address
    ASSERT_TRUE(phone.says("music"));
    ASSERT_TRUE(phone.has_channels("ulaw:off"));
    ASSERT_TRUE(phone.hears({}));
    alice.command("resume");
    ASSERT_TRUE(phone.hears({alice_tone}));
    // Its own hold ends the softphone's recording for good, so it echoes what it hears instead.
    alice.command("ausrc", "aubridge,earpiece");
    ASSERT_TRUE(phone.hears({phone.tone()}));

    alice.command("sndcode", "7");
    EXPECT_TRUE(phone.hardware().reports("dtmf-received", "7"));

    alice.command("hangup");
    EXPECT_TRUE(phone.says("display CALL END"));
    EXPECT_TRUE(phone.has_no_call());
}

using softphone_call = exchange;

TEST_F(softphone_call, either_caller_can_cancel) {
    phone.dial("alice");
    ASSERT_TRUE(phone.says("wt"));
    phone.send({"hu"});
    EXPECT_TRUE(alice.reports("CALL_CLOSED"));
    EXPECT_TRUE(phone.has_no_call());

    alice.command("dial", phone.number());
    ASSERT_TRUE(phone.says("ci(alice,"));
    ASSERT_TRUE(alice.reports("CALL_RINGING"));
    alice.command("hangup");
    EXPECT_TRUE(phone.says("CDR I alice"));
    EXPECT_TRUE(phone.has_no_call());
    be_called_by_alice();
}

TEST_F(softphone_call, it_can_be_ended_without_the_gateway_and_the_next_one_works_when_that_is_back) {
    ASSERT_NO_FATAL_FAILURE(call_alice());
    phone.hardware().act("gateway stop");
    phone.send({"5", ":hold", "hu"});
    EXPECT_TRUE(phone.says("CDR O alice"));
    ASSERT_TRUE(alice.reports("CALL_CLOSED"));

    phone.hardware().act("gateway start");
    ASSERT_TRUE(phone.links_to_gateway());
    call_alice();
}

} // namespace
} // namespace agent
