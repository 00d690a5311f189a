#include "party.h"
#include "platform/text.h"
#include "support/network.h"
#include "support/peers.h"

namespace agent {
namespace {

using options = std::vector<std::string>;
using support::kamailio;

// From the first ring to both gateways being free again.
void call_and_hang_up(party& caller, party& callee, const std::string& target) {
    caller.dial(target);
    ASSERT_TRUE(callee.answers(caller.number()));
    ASSERT_TRUE(caller.says("CONNECTED"));
    EXPECT_TRUE(hear_each_other(caller, callee));

    callee.send({"hu"});
    EXPECT_TRUE(caller.says("display CALL END"));
    caller.send({"hu"});
    EXPECT_TRUE(caller.has_no_call());
    EXPECT_TRUE(callee.has_no_call());
}

TEST(stun, a_call_comes_to_the_mapped_address_and_has_voice) {
    const support::private_network network;
    const kamailio server;
    const support::coturn stun_server;
    // Until the server tells it better, the callee believes in an address that leads nowhere.
    party callee(100, 800, {"-x", "127.0.0.1", "--portfwd", "192.0.2.99"});
    party caller(200, 440);
    ASSERT_TRUE(callee.is_ready());
    ASSERT_TRUE(caller.is_ready());
    call_and_hang_up(caller, callee, "100");
}

// Dante sends from a port of its own choice, not from the one that the agent names in its Via and Contact.
// The agent takes nothing that goes round the relay, so whatever reaches it here has been through Dante.
TEST(relay, the_agent_registers_calls_and_is_called_through_a_real_socks_server) {
    const support::private_network network;
    const kamailio server(kamailio::challenge::plain, kamailio::reach::through_nat);
    const support::dante relay;
    party relayed(100, 800, {"--relay-server", "127.0.0.1:1081,127.0.0.1:1080"});
    party other(200, 440);
    ASSERT_TRUE(relayed.is_ready());
    ASSERT_TRUE(other.is_ready());
    ASSERT_NO_FATAL_FAILURE(call_and_hang_up(relayed, other, "200"));
    call_and_hang_up(other, relayed, "100");
}

struct cipher : testing::TestWithParam<const char*> {
    // VOS2000 goes by the password of the user in From or To, so each end holds both numbers.
    options peer_to_peer(const char* other_number) {
        return {"--p2p",     "-s",
                "",          platform::format("--%s-crypt", GetParam()),
                "--rc4-key", "key",
                "--u2",      other_number,
                "--p2",      kamailio::password};
    }

    support::private_network network;
};

INSTANTIATE_TEST_SUITE_P(, cipher, testing::Values("fast", "rc4", "wh482", "vos", "olm"),
                         [](const auto& each) { return each.param; });

TEST_P(cipher, two_agents_complete_a_call_without_a_server) {
    party caller(100, 800, peer_to_peer("200"));
    party callee(200, 440, peer_to_peer("100"));
    ASSERT_TRUE(caller.is_ready());
    ASSERT_TRUE(callee.is_ready());
    ASSERT_NO_FATAL_FAILURE(call_and_hang_up(caller, callee, "200@127.0.0.1:6200"));

    // Both might have spoken plainly. What one sends to a third end shows that they did not.
    support::udp_peer listener(5060);
    caller.dial("200@127.0.0.1");
    EXPECT_FALSE(listener.receive(support::usual_patience).value().starts_with("INVITE"));
}

} // namespace
} // namespace agent
