#include "fixture/agent_rig.h"

namespace quorin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;

const header_lines challenge{"WWW-Authenticate: Digest realm=\"home\", nonce=\"n1\""};

using registration = agent_test;

TEST_F(registration, answers_a_challenge_and_refreshes_at_half_the_granted_expiry) {
    start({"-n", "Ann", "--domain", "home.test"});
    const sip_text first = expect("REGISTER sip:127.0.0.1:5070 SIP/2.0");
    EXPECT_EQ(first.header("To"), "\"Ann\" <sip:100@home.test>");
    EXPECT_THAT(first.header("From"), MatchesRegex("\"Ann\" <sip:100@home.test>;tag=[0-9]+"));
    EXPECT_THAT(first.header("Via"), MatchesRegex("SIP/2.0/UDP 127.0.0.1:5060;branch=z9hG4bK[0-9]+"));
    EXPECT_THAT(first.header("Call-ID"), MatchesRegex("[0-9]+@127.0.0.1:5060"));
    EXPECT_EQ(first.header("CSeq"), "2 REGISTER");
    EXPECT_EQ(first.header("Contact"), "<sip:100@127.0.0.1:5060>;expires=300");
    EXPECT_EQ(first.header("Expires"), "300");
    EXPECT_EQ(first.header("Max-Forwards"), "30");
    EXPECT_EQ(first.header("User-Agent"), "KUV SIP");
    EXPECT_EQ(first.header("Content-Length"), "0");

    answer(first, 401, challenge);
    const sip_text second = expect("REGISTER");
    EXPECT_EQ(second.header("Call-ID"), first.header("Call-ID"));
    EXPECT_EQ(second.cseq(), 3);
    EXPECT_EQ(second.header("Authorization"),
              "Digest username=\"user\", realm=\"home\", nonce=\"n1\", uri=\"sip:127.0.0.1:5070\", "
              "response=\"d1a959b0609ce0f8add231bfe2c17f08\"");
    EXPECT_THAT(ui(), ElementsAre("RSIP"));

    answer(second, 200, {"Contact: <sip:100@10.0.0.1:5062>;expires=9, <sip:100@127.0.0.1>;expires=60"});
    EXPECT_THAT(ui(), ElementsAre("SVRD0", "SVRD0"));
    EXPECT_THAT(sent(), IsEmpty());
    const sip_text refresh = await("REGISTER");
    EXPECT_EQ(refresh.at, 30'000);
    EXPECT_EQ(refresh.header("Expires"), "60");
    EXPECT_FALSE(refresh.has("Authorization"));
}

} // namespace
} // namespace quorin
