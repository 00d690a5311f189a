// linphone, a second softphone, through Kamailio: it holds by direction, and its console tells what it hears
// of the call's events.
#include "party.h"
#include "support/capture.h"
#include "support/linphone.h"
#include "support/network.h"
#include "support/peers.h"

namespace agent {
namespace {

using support::linphone;

enum class caller { phone, softphone };

// googletest builds each test's name from this text, so the two words must differ and hold nothing
// but letters, digits or underscores.
std::ostream& operator<<(std::ostream& out, caller who) {
    return out << (who == caller::phone ? "placed" : "received");
}

// Each test runs once per direction of the call. The members are built in the order of their
// declaration, so the capture listens before the server and the telephone start to send.
struct linphone_call : testing::Test, testing::WithParamInterface<caller> {
    static constexpr int bob_tone = 440;

    void SetUp() override {
        ASSERT_TRUE(phone.is_ready());
        if (GetParam() == caller::phone) {
            phone.dial(bob.user());
            ASSERT_TRUE(bob.prints("Receiving new incoming call"));
            bob.command("answer");
            ASSERT_TRUE(phone.says("CONNECTED"));
        } else {
            bob.command("call " + phone.number());
            ASSERT_TRUE(phone.answers(bob.user()));
        }
        ASSERT_TRUE(bob.prints("Media streams established"));
        ASSERT_TRUE(talk_with_bob());
    }

    AssertionResult talk_with_bob() {
        // Compares whole lists, so a second tone beside the telephone's fails as much as silence
        // does. Once linphone has heard rightly, the telephone's own check is the result.
        if (const std::vector<int> heard = bob.listen_for({phone.tone()}); heard != std::vector{phone.tone()})
            return testing::AssertionFailure() << "linphone hears " << testing::PrintToString(heard);
        return phone.hears({bob_tone});
    }

    support::private_network network;
    support::capture wire;
    support::kamailio server{support::kamailio::challenge::qop};
    party phone{100, 800};
    linphone bob{{.tone = bob_tone}};
};

INSTANTIATE_TEST_SUITE_P(, linphone_call, testing::Values(caller::phone, caller::softphone),
                         testing::PrintToStringParamName());

TEST_P(linphone_call, we_hold_and_resume_and_it_sends_nothing_meanwhile) {
    // Setting up the call may already have sent linphone an ACK, as when the telephone placed it,
    // so the hold is known by one more than before.
    const size_t acknowledged = wire.count({.to = linphone::port, .beginning = "ACK "});
    phone.send({":hold"});
    ASSERT_TRUE(phone.says("display HOLDING"));
    // An ACK follows the final response to a re-INVITE, so by now linphone has taken the hold
    // offer. Looking for silence earlier could still catch its voice.
    ASSERT_TRUE(support::eventually(
        [&] { return wire.count({.to = linphone::port, .beginning = "ACK "}) > acknowledged; }));
    EXPECT_TRUE(wire.stays_quiet({.from = linphone::rtp_port}));

    phone.send({":hold"});
    ASSERT_TRUE(bob.prints("Media streams established"));
    EXPECT_TRUE(talk_with_bob());
}

TEST_P(linphone_call, it_holds_and_resumes_and_we_send_nothing_meanwhile) {
    bob.command("pause");
    ASSERT_TRUE(bob.prints("is now paused"));
    ASSERT_TRUE(phone.says("music"));
    EXPECT_TRUE(wire.stays_quiet({.to = linphone::rtp_port}));

    bob.command("resume");
    ASSERT_TRUE(phone.says("ss"));
    EXPECT_TRUE(talk_with_bob());
}

TEST_P(linphone_call, digits_go_both_ways_as_telephone_events_and_either_hangs_up) {
    phone.send({"5"});
    EXPECT_TRUE(bob.prints("Receiving tone 5"));
    bob.command("7");
    EXPECT_TRUE(phone.hardware().reports("dtmf-received", "7"));

    // The side that placed the call ends it, and the other must notice.
    if (GetParam() == caller::phone) {
        phone.send({"hu"});
        EXPECT_TRUE(bob.prints("ended"));
    } else {
        bob.command("terminate");
        EXPECT_TRUE(phone.says("display CALL END"));
    }
    EXPECT_TRUE(phone.has_no_call());
}

} // namespace
} // namespace agent
