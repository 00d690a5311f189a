/*
 * Runs the SIP transaction layer on a fake clock and compares what it sends, and when, with fixed
 * lists. The fixture's callbacks record sends, repeats and ends of transactions in milliseconds
 * since the start. A test starts a transaction or feeds in a message through receive(), lets time
 * pass with run_for(), and then checks the records. A number goes into both the branch and the
 * Call-ID of a message, so the same method and number given twice make a repeat.
 */
#include "stack/transaction.h"

#include <gmock/gmock.h>

#include "platform/text.h"
#include "stack/message.h"
#include "support/fake_clock.h"

namespace quorin {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::StartsWith;

// The CSeq number stays 1, and number 1 gives the branch z9hG4bK1. An ACK or CANCEL made with an
// INVITE's number therefore shares its branch and belongs to that INVITE.
std::string message_text(const char* start_line, const char* method, int number) {
    return platform::format("%s\r\nVia: SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK%d\r\n"
                            "From: <sip:a@h>;tag=1\r\nTo: <sip:b@h>\r\nCall-ID: %d@h\r\n"
                            "CSeq: 1 %s\r\nContent-Length: 0\r\n\r\n",
                            start_line, number, number, method);
}

sip_message parsed(const std::string& text) {
    osip_message_t* message = nullptr;
    osip_message_init(&message);
    EXPECT_EQ(::osip_message_parse(message, text.c_str(), text.size()), 0);
    return sip_message(message);
}

sip_message make_message(const char* start_line, const char* method, int number) {
    return parsed(message_text(start_line, method, number));
}

sip_message request(const char* method, int number = 1) {
    return make_message(platform::format("%s sip:b@h SIP/2.0", method).c_str(), method, number);
}

sip_message response(int status, const char* method, int number = 1) {
    return make_message(platform::format("SIP/2.0 %d Reason", status).c_str(), method, number);
}

struct transactions : testing::Test {
    // The callbacks are lambdas without captures and reach the running test through this pointer.
    // GoogleTest builds a fixture for each test, so the constructor points it at the new one.
    static inline transactions* current = nullptr;
    support::fake_clock clock;
    sip_stack stack{nullptr};
    std::vector<int64_t> sent_at;
    std::vector<std::string> sent; // a text of its own for each message, and the same again for a repeat
    std::vector<int64_t> ended_at;
    // Turns false once its transaction is gone, which the tests use to see when that happens.
    obj_ref<transaction> newest_server;
    int requests_reported = 0;

    transactions() {
        current = this;
        stack.on_send = [](transaction&, osip_message_t& message, const host_port&) {
            current->sent_at.push_back(current->clock.elapsed().count());
            const std::string what =
                is_request(message) ? message.sip_method : std::to_string(message.status_code);
            // The size is taken before the text is added, so the first message ends in #0. The
            // lambda returns a copy, and the stack gives the same bytes to on_repeat when it
            // repeats an answer: a 486 sent first comes back as "486 #0".
            return current->sent.emplace_back(
                platform::format("%s #%zu", what.c_str(), current->sent.size()));
        };
        stack.on_repeat = [](sip_stack&, std::string_view bytes, const host_port& destination) {
            EXPECT_EQ(destination.host, "127.0.0.1");
            current->sent_at.push_back(current->clock.elapsed().count());
            current->sent.emplace_back(bytes);
        };
        stack.on_kill = [](transaction&) { current->ended_at.push_back(current->clock.elapsed().count()); };
        for (const int event : {OSIP_IST_INVITE_RECEIVED, OSIP_NIST_OPTIONS_RECEIVED})
            stack.on_message[event] = [](transaction& trans, osip_message_t& request) {
                current->newest_server = &trans;
                ++current->requests_reported;
                if (current->answers_with != 0) // as the agent's handlers do, before they return
                    transaction_respond(trans, response(current->answers_with, request.sip_method));
            };
    }

    int answers_with = 0;

    // Goes from timer to timer instead of jumping to the end, so that what a timer sends or ends
    // is recorded at the time it was due.
    void run_for(milliseconds time) {
        for (const instant end = platform::now() + time;;) {
            osip_timers_execute(stack);
            phone_trans_remove(stack);
            const int timeout = osip_timers_gettimeout(stack);
            // Negative means that no timer is left. A timer due exactly at the end still runs; the
            // clock is then 1 ns past the end, and the max() keeps the last advance from being
            // negative.
            if (timeout < 0 || platform::now() + milliseconds(timeout) > end)
                return clock.advance(std::max(end - platform::now(), 0ns));
            // The extra nanosecond takes the clock past the due time, so even a timeout of 0 moves
            // it on. The records do not show it: 300 ms and 1 ns counts as 300.
            clock.advance(milliseconds(timeout) + 1ns);
        }
    }

    // `bytes` is the size that the stack is told, not the length of the text, so a flood can fill
    // the byte limit with few messages. The loop then handles the queued events, and their effects
    // can be checked on return.
    void receive(sip_message message, size_t bytes = 2000) {
        transaction_receive(stack, std::move(message), bytes);
        osip_transaction_loop(stack);
    }
};

TEST_F(transactions, a_request_repeats_on_the_configured_timers) {
    set_osip_timer_value(300, 2000, 9000, -1);
    const obj_ref<transaction> trans = transaction_start(stack, request("REGISTER"), {});
    run_for(1min);
    // The gaps double from 300 ms up to the cap of 2000: 300, 600, 1200, then 2000. The next
    // repeat would be due at 10,100, after the end at 9000.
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
    // The 100 comes at time 0. The first repeat still follows after 500 ms, but the next gap is 4
    // s at once instead of 1 s; 12,500 would be past the end at 10,000.
    EXPECT_THAT(sent_at, ElementsAre(0, 500, 4500, 8500));
}

TEST_F(transactions, an_invite_repeats_without_a_cap_until_timer_b) {
    set_osip_timer_value(0, 0, 0, 40'000);
    transaction_start(stack, request("INVITE"), {});
    run_for(1min);
    // The gaps go on doubling past 4 s: 500, 1000, 2000, 4000, 8000, 16,000. The next repeat would
    // come at 63,500, after the limit of 40,000.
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

// RFC 3261 §9.1, also for an INVITE that has not gone out yet when it is given up.
TEST_F(transactions, a_cancel_waits_for_the_first_provisional_response) {
    for (const bool has_gone : {false, true}) {
        const int number = has_gone ? 2 : 1;
        sent.clear();
        const obj_ref<transaction> invite = transaction_start(stack, request("INVITE", number), {});
        if (has_gone)
            osip_transaction_loop(stack);
        transaction_cancel(*invite, request("CANCEL", number));
        run_for(2s);
        EXPECT_THAT(sent, Each(StartsWith("INVITE"))) << has_gone;
        receive(response(100, "INVITE", number));
        EXPECT_THAT(sent.back(), StartsWith("CANCEL")) << has_gone;
        // The CANCEL is now answered, and a further provisional response must not bring out
        // another one.
        receive(response(200, "CANCEL", number));
        const size_t before = sent.size();
        receive(response(180, "INVITE", number));
        EXPECT_EQ(sent.size(), before) << has_gone;
        receive(response(487, "INVITE", number));
        EXPECT_THAT(sent.back(), StartsWith("ACK")) << has_gone;
        run_for(1min);
    }
}

TEST_F(transactions, a_refusal_repeats_until_its_ack_and_then_stays_silent) {
    receive(request("INVITE"));
    transaction_respond(*newest_server, response(486, "INVITE"));
    transaction_respond(*newest_server, response(200, "INVITE"));
    osip_transaction_loop(stack);
    EXPECT_FALSE(newest_server) << "the transaction leaves only its answer behind";
    run_for(12s);
    receive(request("INVITE"));
    receive(request("ACK"));
    receive(request("ACK"));
    receive(request("INVITE"));
    run_for(1min);
    // Timed repeats have gaps of 500, 1000, 2000 and then 4000 ms. The entry at 12,000 is the
    // direct answer to the repeated INVITE; the ACK at that same moment stops the timer, and the
    // INVITE after it gets nothing.
    EXPECT_THAT(sent_at, ElementsAre(0, 500, 1500, 3500, 7500, 11'500, 12'000));
    EXPECT_THAT(sent, Each("486 #0"));
    EXPECT_EQ(requests_reported, 1);
    EXPECT_THAT(ended_at, ElementsAre(0));

    receive(request("INVITE")); // 5 s after the ACK, it is a request of its own
    EXPECT_EQ(requests_reported, 2);
}

TEST_F(transactions, a_refusal_without_its_ack_repeats_for_32_s) {
    answers_with = 404;
    receive(request("INVITE"));
    run_for(1min);
    EXPECT_THAT(sent_at,
                ElementsAre(0, 500, 1500, 3500, 7500, 11'500, 15'500, 19'500, 23'500, 27'500, 31'500));
}

TEST_F(transactions, each_repeat_of_an_answered_request_gets_the_same_answer_until_timer_j) {
    answers_with = 200;
    receive(request("OPTIONS"));
    EXPECT_FALSE(newest_server);
    EXPECT_THAT(ended_at, ElementsAre(0));
    run_for(500ms);
    receive(request("OPTIONS"));
    run_for(31s);
    receive(request("OPTIONS"));
    EXPECT_THAT(sent, ElementsAre("200 #0", "200 #0", "200 #0"));
    EXPECT_EQ(requests_reported, 1);

    // It is now 32.5 s since the answer. The repeat at 31.5 s did not start the 32 s afresh, or
    // this request would still count as a repeat.
    run_for(1s);
    answers_with = 0;
    receive(request("OPTIONS"));
    EXPECT_EQ(requests_reported, 2);
}

TEST_F(transactions, a_repeat_is_answered_only_with_the_answer_of_the_request_that_it_repeats) {
    // The fixture has no handler for CANCEL, so without this line it would be neither counted nor
    // answered.
    stack.on_message[OSIP_NIST_CANCEL_RECEIVED] = stack.on_message[OSIP_NIST_OPTIONS_RECEIVED];
    answers_with = 486;
    receive(request("INVITE"));
    answers_with = 200;
    receive(request("OPTIONS")); // the same branch, Call-ID and CSeq number: the method tells them apart
    receive(request("CANCEL"));

    const std::string options = message_text("OPTIONS sip:b@h SIP/2.0", "OPTIONS", 1);
    // Each pair changes one field of the OPTIONS, and one such change must be enough to make a new
    // request: three requests and six variants give nine reports.
    const std::pair<std::string_view, std::string_view> differences[] = {
        {"z9hG4bK1", "z9hG4bK2"},
        {"127.0.0.1:5062", "127.0.0.1:5063"},
        {"127.0.0.1:5062", "127.0.0.2:5062"},
        {"Call-ID: 1", "Call-ID: 2"},
        {"CSeq: 1", "CSeq: 2"},
        {"tag=1", "tag=2"},
    };
    for (const auto& [text, other] : differences) {
        std::string changed = options;
        receive(parsed(changed.replace(changed.find(text), text.size(), other)));
    }
    EXPECT_EQ(requests_reported, 3 + std::size(differences));
    EXPECT_THAT(sent, ElementsAre("486 #0", "200 #1", "200 #2", "200 #3", "200 #4", "200 #5", "200 #6",
                                  "200 #7", "200 #8"));

    receive(request("OPTIONS"));
    receive(request("INVITE"));
    EXPECT_EQ(requests_reported, 3 + std::size(differences));
    // The clock has not moved, so no timed repeat of the 486 mixes with these two.
    EXPECT_THAT(std::vector(sent.end() - 2, sent.end()), ElementsAre("200 #1", "486 #0"));
}

TEST_F(transactions, an_unanswered_request_is_left_unanswered_for_32_s) {
    receive(request("UPDATE"));
    receive(request("INVITE", 2));
    EXPECT_THAT(ended_at, ElementsAre(0)) << "an unanswered UPDATE leaves only its key behind";
    run_for(31s);
    receive(request("UPDATE"));
    run_for(1min);
    EXPECT_THAT(sent_at, ElementsAre());
    EXPECT_THAT(ended_at, ElementsAre(0, 32'000));
    receive(request("UPDATE"));
    // The UPDATE at 31 s added no end to the list, so it was taken as a repeat. At 91 s the key
    // has expired, and the UPDATE begins and ends a transaction again.
    EXPECT_THAT(ended_at, ElementsAre(0, 32'000, 91'000));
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
    receive(request("INVITE", 1));
    const obj_ref<transaction> oldest = newest_server;

    for (int number = 2; number < 2000; ++number)
        receive(request("INVITE", number));
    EXPECT_TRUE(ringing);
    EXPECT_FALSE(oldest);
    EXPECT_EQ(ended_at.size(), 2000 - max_server_transactions);

    // Each counts as a quarter of the byte limit. Three fit beside the held INVITE with its 2000
    // bytes; a fourth would exceed the limit.
    for (int number = 2000; number < 2010; ++number)
        receive(request("INVITE", number), max_server_request_bytes / 4);
    EXPECT_TRUE(ringing);
    EXPECT_TRUE(newest_server);
    EXPECT_EQ(ended_at.size(), 2010 - 4); // all but the held one and the three that fit beside it
}

TEST_F(transactions, the_answers_of_a_flood_keep_within_their_limit_and_the_newest_are_kept) {
    constexpr int flood = 20'000;
    answers_with = 200;
    for (int number = 0; number < flood; ++number) {
        receive(request("OPTIONS", number));
        phone_trans_remove(stack);
    }
    EXPECT_LE(stack.answered.bytes(), max_answered_bytes);
    EXPECT_GT(stack.answered.size(), 1000U);

    // A repeat gets the stored text; a fresh answer would be "200 #20000".
    receive(request("OPTIONS", flood - 1));
    EXPECT_EQ(sent.back(), platform::format("200 #%d", flood - 1));
    receive(request("OPTIONS", 0));
    EXPECT_EQ(requests_reported, flood + 1) << "the oldest answer has made room";
}

} // namespace
} // namespace quorin
