// A Kamailio in a network of the test's own, with our telephone and the softphone "alice" registered.
#pragma once

#include "party.h"
#include "support/network.h"
#include "support/peers.h"

namespace agent {

struct exchange : testing::Test {
    static constexpr int alice_tone = 440;

    void SetUp() override { ASSERT_TRUE(phone.is_ready()); }

    void call_alice() {
        phone.dial("alice");
        accept_call_from(phone);
    }

    void accept_call_from(party& caller) {
        ASSERT_TRUE(alice.reports("CALL_INCOMING", "sip:" + caller.number() + "@"));
        alice.command("accept");
        ASSERT_TRUE(alice.reports("CALL_ESTABLISHED"));
        ASSERT_TRUE(talks_with_alice(caller));
    }

    void be_called_by_alice() {
        alice.command("dial", phone.number());
        ASSERT_TRUE(phone.answers("alice"));
        ASSERT_TRUE(alice.reports("CALL_ESTABLISHED"));
        ASSERT_TRUE(talks_with_alice(phone));
    }

    AssertionResult talks_with_alice(party& other) { return hear_each_other(other, alice, alice_tone); }

    support::private_network network;
    support::kamailio server{support::kamailio::challenge::qop};
    party phone{100, 800};
    support::baresip alice{{.tone = alice_tone, .answers = false}};
};

} // namespace agent
