#include "exchange.h"

namespace agent {
namespace {

struct three_parties : exchange {
    void SetUp() override {
        ASSERT_TRUE(phone.is_ready());
        ASSERT_TRUE(third.is_ready());
    }

    party third{101, 1200};
};

using transfer = three_parties;

TEST_F(transfer, we_pass_the_softphone_on_blindly) {
    ASSERT_NO_FATAL_FAILURE(be_called_by_alice());
    phone.send({":transfer", "101#", "hu"});
    ASSERT_TRUE(third.answers("alice"));
    EXPECT_TRUE(phone.says("idle"));
    EXPECT_TRUE(alice.reports("CALL_CLOSED", "sip:100@"));
    EXPECT_TRUE(phone.has_no_call());
    EXPECT_TRUE(talks_with_alice(third));
}

TEST_F(transfer, the_softphone_passes_us_on_blindly) {
    ASSERT_NO_FATAL_FAILURE(call_alice());
    alice.command("transfer", std::string("sip:101@") + support::kamailio::address);
    ASSERT_TRUE(third.answers(phone.number()));
    EXPECT_TRUE(alice.reports("CALL_CLOSED"));
    EXPECT_TRUE(phone.has_one_call());
    EXPECT_TRUE(hear_each_other(phone, third));

    phone.send({"hu"});
    EXPECT_TRUE(third.says("display CALL END"));
    EXPECT_TRUE(phone.has_no_call());
}

TEST_F(transfer, after_a_consultation_the_target_replaces_that_call) {
    party transferee(102, 1600);
    ASSERT_TRUE(transferee.is_ready());
    transferee.dial(phone.number());
    ASSERT_TRUE(phone.answers(transferee.number()));
    ASSERT_TRUE(hear_each_other(phone, transferee));

    phone.send({":transfer", "101#"});
    ASSERT_TRUE(third.answers(phone.number()));
    ASSERT_TRUE(hear_each_other(phone, third));
    ASSERT_TRUE(transferee.hears({}));

    phone.send({"hu"});
    ASSERT_TRUE(third.says("callstate 102,"));
    EXPECT_TRUE(phone.has_no_call());
    EXPECT_TRUE(transferee.has_one_call());
    ASSERT_TRUE(hear_each_other(transferee, third));

    third.send({"hu"});
    EXPECT_TRUE(transferee.says("display CALL END"));
    EXPECT_TRUE(transferee.has_no_call());
    call_alice();
}

TEST_F(transfer, one_that_fails_rings_back_and_the_call_is_taken_up_again) {
    ASSERT_NO_FATAL_FAILURE(call_alice());
    phone.send({":transfer", "101#", "hu"});
    ASSERT_TRUE(third.says("ci(alice,"));
    third.send({"DND"});
    ASSERT_TRUE(phone.says("rg1"));
    ASSERT_TRUE(phone.says("display TRANSFER FAILED"));
    phone.send({"hd"});
    EXPECT_TRUE(talks_with_alice(phone));
}

// Our telephone holds the call with alice, calls the third party and joins the two.
struct conference : three_parties {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(three_parties::SetUp());
        ASSERT_NO_FATAL_FAILURE(call_alice());
        phone.send({"hf", "101#"});
        ASSERT_TRUE(third.answers(phone.number()));
        ASSERT_TRUE(hear_each_other(phone, third));
        phone.send({":conf"});
        ASSERT_TRUE(phone.says("CONF(101,alice)"));
        ASSERT_TRUE(phone.hears({alice_tone, third.tone()}));
        ASSERT_TRUE(third.hears({alice_tone, phone.tone()}));
        const std::vector both = {phone.tone(), third.tone()};
        ASSERT_EQ(alice.listen_for(both), both);
    }
};

TEST_F(conference, the_first_party_leaves) {
    alice.command("hangup");
    EXPECT_TRUE(phone.says("callstate 101,,"));
    EXPECT_TRUE(hear_each_other(phone, third));
}

TEST_F(conference, the_second_party_leaves) {
    third.send({"hu"});
    EXPECT_TRUE(phone.says("callstate alice,,"));
    EXPECT_TRUE(talks_with_alice(phone));
}

TEST_F(conference, the_host_leaves_and_ends_it) {
    phone.send({"hu"});
    EXPECT_TRUE(alice.reports("CALL_CLOSED"));
    EXPECT_TRUE(third.says("display CALL END"));
    EXPECT_TRUE(phone.has_no_call());
}

} // namespace
} // namespace agent
