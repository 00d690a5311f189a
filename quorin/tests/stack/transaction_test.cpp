#include "stack/transaction.h"

#include <gmock/gmock.h>

#include "platform/text.h"
#include "support/fake_clock.h"

namespace quorin {
namespace {

using testing::ElementsAre;

sip_message make_message(const char* start_line, const char* method, int number) {
    const std::string text = platform::format("%s\r\nVia: SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK%d\r\n"
                                              "From: <sip:a@h>;tag=1\r\nTo: <sip:b@h>\r\nCall-ID: %d@h\r\n"
                                              "CSeq: 1 %s\r\nContent-Length: 0\r\n\r\n",
                                              start_line, number, number, method);
    osip_message_t* message = nullptr;
    osip_message_init(&message);
    EXPECT_EQ(::osip_message_parse(message, text.c_str(), text.size()), 0);
    return sip_message(message);
}

sip_message request(const char* method, int number = 1) {
    return make_message(platform::format("%s sip:b@h SIP/2.0", method).c_str(), method, number);
}

sip_message response(int status, const char* method) {
    return make_message(platform::format("SIP/2.0 %d Reason", status).c_str(), method, 1);
}

struct transactions : testing::Test {
    static inline transactions* current = nullptr;
    support::fake_clock clock;
    sip_stack stack{nullptr};
    std::vector<int64_t> sent_at;
    std::vector<int64_t> ended_at;
    obj_ref<transaction> newest_server;

    transactions() {
        current = this;
        stack.on_send = [](transaction&, osip_message_t&, const host_port&) {
            current->sent_at.push_back(current->clock.elapsed().count());
            return true;
        };
        stack.on_kill = [](transaction&) { current->ended_at.push_back(current->clock.elapsed().count()); };
        for (const int event : {OSIP_IST_INVITE_RECEIVED, OSIP_NIST_OPTIONS_RECEIVED})
            stack.on_message[event] = [](transaction& trans, osip_message_t&) {
                current->newest_server = &trans;
            };
    }

    void run_for(milliseconds time) {
        for (const instant end = platform::now() + time;;) {
            osip_timers_execute(stack);
            phone_trans_remove(stack);
            const int timeout = osip_timers_gettimeout(stack);
            if (timeout < 0 || platform::now() + milliseconds(timeout) > end)
                return clock.advance(std::max(end - platform::now(), 0ns));
            clock.advance(milliseconds(timeout) + 1ns);
        }
    }

    void receive(sip_message message, size_t bytes = 2000) {
        transaction_receive(stack, std::move(message), bytes);
        osip_transaction_loop(stack);
    }
};

TEST_F(transactions, a_request_repeats_on_the_configured_timers) {
    set_osip_timer_value(300, 2000, 9000, -1);
    const obj_ref<transaction> trans = transaction_start(stack, request("REGISTER"), {});
    run_for(1min);
    EXPECT_THAT(sent_at, ElementsAre(0, 300, 900, 2100, 4100, 6100, 8100));
    EXPECT_THAT(ended_at, ElementsAre(9000));
    EXPECT_FALSE(trans);
    EXPECT_EQ(osip_timers_gettimeout(stack), -1);
}

TEST_F(transactions, a_request_that_was_heard_repeats_slowly) {
    set_osip_timer_value(0, 0, 10'000, 0);
    transaction_start(stack, request("REGISTER"), {});
    receive(response(100, "REGISTER"));
    run_for(1min);
    EXPECT_THAT(sent_at, ElementsAre(0, 500, 4500, 8500));
}

TEST_F(transactions, an_invite_repeats_without_a_cap_until_timer_b) {
    set_osip_timer_value(0, 0, 0, 40'000);
    transaction_start(stack, request("INVITE"), {});
    run_for(1min);
    EXPECT_THAT(sent_at, ElementsAre(0, 500, 1500, 3500, 7500, 15'500, 31'500));
    EXPECT_THAT(ended_at, ElementsAre(40'000));
}

TEST_F(transactions, a_ringing_invite_lasts_while_it_is_held_and_32_s_more) {
    transaction_hold hold;
    hold.reset(transaction_start(stack, request("INVITE"), {}));
    receive(response(180, "INVITE"));
    run_for(100s);
    EXPECT_TRUE(hold);
    hold.reset();
    run_for(1min);
    EXPECT_THAT(ended_at, ElementsAre(132'000));
}

TEST_F(transactions, a_refusal_repeats_until_its_ack) {
    receive(request("INVITE"));
    transaction_respond(*newest_server, response(486, "INVITE"));
    transaction_respond(*newest_server, response(200, "INVITE"));
    run_for(12s);
    receive(request("ACK"));
    run_for(1min);
    EXPECT_THAT(sent_at, ElementsAre(0, 500, 1500, 3500, 7500, 11'500));
    EXPECT_THAT(ended_at, ElementsAre(17'000));
}

TEST_F(transactions, an_unanswered_request_goes_after_32_s) {
    receive(request("UPDATE"));
    receive(request("INVITE", 2));
    run_for(1min);
    EXPECT_THAT(sent_at, ElementsAre());
    EXPECT_THAT(ended_at, ElementsAre(32'000, 32'000));
}

TEST_F(transactions, nothing_is_reported_after_a_hand_over) {
    stack.on_message[OSIP_NICT_STATUS_2XX_RECEIVED] = [](transaction& trans, osip_message_t&) {
        transaction_hand_over(trans);
    };
    const obj_ref<transaction> trans = transaction_start(stack, request("REGISTER"), {});
    receive(response(200, "REGISTER"));
    EXPECT_FALSE(trans);
    run_for(1min);
    EXPECT_THAT(ended_at, ElementsAre());
}

TEST_F(transactions, a_flood_pushes_out_the_oldest_but_never_a_held_one) {
    receive(request("INVITE", 0));
    transaction_hold ringing;
    ringing.reset(newest_server.get());
    receive(request("OPTIONS", 1));
    const obj_ref<transaction> oldest = newest_server;

    for (int number = 2; number < 2000; ++number)
        receive(request("OPTIONS", number));
    EXPECT_TRUE(ringing);
    EXPECT_FALSE(oldest);
    EXPECT_EQ(ended_at.size(), 2000 - max_server_transactions);

    for (int number = 2000; number < 2010; ++number)
        receive(request("OPTIONS", number), max_server_request_bytes / 4);
    EXPECT_TRUE(ringing);
    EXPECT_TRUE(newest_server);
    EXPECT_EQ(ended_at.size(), 2010 - 4); // all but the held one and the three that fit beside it
}

} // namespace
} // namespace quorin
