#include <random>

#include "fixture/agent_rig.h"
#include "platform/text.h"
#include "sip/account_requests.h"
#include "sip/retransmission.h"
#include "sip/send.h"

namespace quorin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

// The test stands in for the handler of an INVITE, so that only the transport is on trial.
struct transport : agent_test {
    static inline transaction_hold* invited = nullptr;
    transaction_hold invite;

    void start_taking_invites(const texts& arguments = {}) {
        accepts_registers = true;
        start_registered(arguments);
        invited = &invite;
        agent.phone.osip.on_message[OSIP_IST_INVITE_RECEIVED] = [](transaction& trans, osip_message_t&) {
            invited->reset(&trans);
        };
    }

    // Expects it, and gives where it went.
    uint16_t respond(int status) {
        sip_message response = build_response_msg(invite->request(), agent.phone, status);
        set_tag(*response->to, "near");
        if (status == 200)
            rerecv_keep_invite(agent.phone, invite->request());
        transaction_respond(*invite, std::move(response));
        return expect("SIP/2.0 " + std::to_string(status)).port;
    }

    static far_request ack(const std::string& to_tag) {
        return {.method = "ACK", .to = "<sip:100@127.0.0.1>;tag=" + to_tag, .branch = "ack"};
    }

    std::vector<int64_t> times_sent() {
        std::vector<int64_t> times;
        for (const sip_text& message : sent())
            times.push_back(message.at);
        return times;
    }
};

TEST_F(transport, rubbish_changes_nothing_and_the_next_register_is_on_time) {
    start_registered();
    const std::string whole = far_request{.method = "PUBLISH"}.text();
    send("");
    send(std::string(65'507, 'A'));
    send(whole + std::string(65'507 - whole.size(), '\n'));
    for (size_t length = 1; length < whole.size(); ++length)
        send(whole.substr(0, length));
    for (const char* valueless : {";tag=far", ";branch=z9hG4bKcall-1-1"})
        send(platform::replace_all(far_request{.method = "BYE"}.text(), valueless,
                                   platform::before(valueless, '=')));
    std::mt19937 random(1);
    for (int round = 0; round < 200; ++round) {
        std::string noise(random() % 2000, '\0');
        std::ranges::generate(noise, [&] { return static_cast<char>(random()); });
        send(noise);
    }
    EXPECT_THAT(ui(), IsEmpty());
    EXPECT_EQ(first_line().state, LS_IDLE);
    EXPECT_EQ(await("REGISTER").at, 150'000);
}

TEST_F(transport, a_request_that_is_never_answered_leaves_only_its_key_for_32_seconds) {
    start_registered();
    for (const char* method : {"REGISTER", "SUBSCRIBE", "UPDATE"})
        send({.method = method, .call_id = method});
    EXPECT_THAT(agent.phone.osip.by_call_id, IsEmpty());
    pass(31s);
    EXPECT_EQ(agent.phone.osip.answered.size(), 3U);
    pass(1s);
    EXPECT_TRUE(agent.phone.osip.answered.empty());
    EXPECT_TRUE(agent.phone.osip.dead_transactions.empty());
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(transport, an_idle_agent_wakes_only_for_its_timers) {
    start_registered();
    EXPECT_GE(app_get_timeout(agent), 9000);
    const int64_t before = turns;
    pass(100s);
    EXPECT_LE(turns - before, 30);
}

TEST_F(transport, an_invite_is_repeated_until_the_configured_timer_b) {
    set_keys({"RETRANSMIT_T1=400", "INVITE_TS_EXP=7"});
    start_registered();
    sip_message request = build_options_msg(first_account());
    osip_free_memory(std::exchange(request->sip_method, osip_copy("INVITE")));
    osip_free_memory(std::exchange(request->cseq->method, osip_copy("INVITE")));
    const obj_ref<transaction> pending = send_request(agent.phone, std::move(request));
    pass(6999ms);
    EXPECT_THAT(times_sent(), ElementsAre(1000, 1400, 2200, 3800, 7000));
    EXPECT_TRUE(pending);
    pass(1ms);
    EXPECT_FALSE(pending);
}

TEST_F(transport, a_200_is_repeated_until_its_own_ack_and_its_invite_is_not_taken_twice) {
    start_taking_invites();
    send({.method = "INVITE"});
    respond(200);
    send({.method = "INVITE"});
    EXPECT_FALSE(invite);
    send(ack("other"));
    pass(1s);
    EXPECT_THAT(times_sent(), ElementsAre(1500, 2000));

    send(ack("near"));
    pass(5s);
    EXPECT_THAT(sent(), IsEmpty());
    send({.method = "INVITE", .more = {"Subject: changed"}});
    EXPECT_TRUE(invite);
}

TEST_F(transport, a_200_without_an_ack_is_given_up_after_ten_seconds) {
    start_taking_invites({"--obdproxy", "127.0.0.1:5070", "-r", "1"});
    send({.method = "INVITE"});
    respond(200);
    pass(1min);
    const std::vector<sip_text> repeats = sent();
    ASSERT_THAT(repeats, SizeIs(19));
    EXPECT_EQ(repeats.back().at, 10'500);
    EXPECT_FALSE(repeats.back().has("Route"));
}

TEST_F(transport, a_180_is_repeated_each_minute_however_often_the_invite_comes) {
    start_taking_invites();
    send({.method = "INVITE"});
    respond(180);
    send({.method = "INVITE"});
    expect("SIP/2.0 180");
    pass(5min);
    EXPECT_THAT(times_sent(), ElementsAre(61'000, 121'000));
}

TEST_F(transport, a_cancel_or_a_refusal_ends_the_180) {
    start_taking_invites();
    send({.method = "INVITE"});
    respond(180);
    send({.method = "CANCEL"});
    EXPECT_TRUE(agent.phone.resend_msgs.empty());
    inbox.clear();

    send({.method = "INVITE", .call_id = "call-2"});
    respond(180);
    respond(486);
    EXPECT_TRUE(agent.phone.resend_msgs.empty());
}

TEST_F(transport, a_repeated_200_gets_the_same_ack_for_ten_seconds) {
    start_registered();
    far_request own_ack = ack(far_tag);
    own_ack.uri = "sip:bob@127.0.0.1:5070";
    ASSERT_TRUE(rerecv_send_ack(agent.phone, *osip_message_parse(own_ack.text())));
    const sip_text first = expect("ACK");

    const sip_text invite_sent{far_request{.method = "INVITE"}.text()};
    pass(9s);
    answer(invite_sent, 200);
    EXPECT_EQ(expect("ACK").text, first.text);
    send(make_response(invite_sent, 200, {}, "", "fork"));
    pass(2s);
    answer(invite_sent, 200);
    EXPECT_THAT(sent(), IsEmpty());
}

// Each request comes from port 5999 of 127.0.0.1, whatever its Via says.
TEST_F(transport, a_response_and_its_repeats_go_where_the_request_came_from) {
    listen(5999);
    start_taking_invites();
    const struct {
        const char* via;
        const char* received;
        const char* rport;
    } cases[] = {
        {"127.0.0.1:5999;rport", "127.0.0.1", "5999"}, // always told its address when it asks for its port
        {"192.0.2.7:5070;rport", "127.0.0.1", "5999"},
        {"192.0.2.7:5999", "127.0.0.1", ""}, // to the Via's port
        {"gateway.invalid:5999", "127.0.0.1", ""},
        {"127.0.0.1:5999;received=192.0.2.7", "127.0.0.1", ""},
        {"127.0.0.1:5999;rport=5070", "127.0.0.1", "5999"},
        {"127.0.0.1:5999", "", ""},
    };
    int number = 0;
    for (const auto& [via, received, rport] : cases) {
        const far_request request{.method = "INVITE", .call_id = "call-" + std::to_string(++number)};
        far_sockets.back().send(
            agent.phone.local_addr,
            platform::replace_all(request.text(), "127.0.0.1:5070;branch", std::string(via) + ";branch"));
        settle();
        EXPECT_EQ(respond(200), 5999) << via;
        pass(500ms);
        const sip_text repeat = expect("SIP/2.0 200");
        EXPECT_EQ(repeat.port, 5999) << via;
        EXPECT_EQ(repeat.parameter("Via", "received"), received) << via;
        EXPECT_EQ(repeat.parameter("Via", "rport"), rport) << via;
        send(ack("near"));
    }
}

TEST_F(transport, a_stranger_cannot_make_the_lists_grow) {
    start_taking_invites();
    for (int number = 1; number <= 100; ++number) {
        send({.method = "INVITE", .cseq = number});
        respond(200);
    }
    EXPECT_EQ(agent.phone.resend_msgs.size(), max_kept_messages);
    EXPECT_EQ(agent.phone.rerecv_msgs.size(), max_kept_messages);
}

TEST_F(transport, the_spam_filter_drops_only_what_matches_across_lines) {
    start_registered({"--spam"});
    send({.method = "BYE", .more = {"user-agent: RTC/1.2"}});
    send({.method = "CANCEL", .more = {"User-Agent: RTC/1.2", "Server: SJLabs-SJPhone/1.0"}});
    EXPECT_THAT(sent(), IsEmpty());
    send({.method = "CANCEL", .more = {"User-Agent: RTC/1.2"}});
    EXPECT_THAT(sent(), SizeIs(1));
}

} // namespace
} // namespace quorin
