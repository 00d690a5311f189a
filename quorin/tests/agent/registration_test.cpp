#include "fixture/agent_rig.h"

namespace quorin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;

const header_lines challenge{"WWW-Authenticate: Digest realm=\"home\", nonce=\"n1\""};

struct registration : agent_test {
    // The times of the next REGISTERs, each answered so.
    std::vector<int64_t> answer_each(int count, int status, const header_lines& more = {}) {
        std::vector<int64_t> times;
        for (int round = 0; round < count; ++round) {
            answer(await("REGISTER"), status, more);
            times.push_back(now());
        }
        return times;
    }

    // Accounts 2 and 3, at servers of their own.
    void set_two_accounts() {
        listen(5071);
        set_keys({"SIP_GROUP_NUM=1", "SIP_CONTACT2_GROUP=0", "SIP_CONTACT2_DIAL_DIGITS=100",
                  "SIP_CONTACT2_SERVER=127.0.0.1:5070", "SIP_CONTACT3_GROUP=0",
                  "SIP_CONTACT3_DIAL_DIGITS=200", "SIP_CONTACT3_SERVER=127.0.0.1:5071"});
    }

    // Leaves the pending REGISTER unanswered until just before its end.
    void keep_silent() {
        pass(31'900ms);
        inbox.clear();
    }
};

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

TEST_F(registration, a_wrong_password_backs_off_until_a_success) {
    start({"--rereg-inval", "30"});
    EXPECT_THAT(answer_each(8, 407, {"Proxy-Authenticate: Digest realm=\"home\", nonce=\"n1\""}),
                ElementsAre(0, 0, 4000, 8000, 12'000, 16'000, 46'000, 76'000));
    const sip_text last = await("REGISTER");
    EXPECT_EQ(last.parameter("Proxy-Authorization", "username"), "user");
    answer(last, 200);
    EXPECT_THAT(answer_each(2, 401, challenge), ElementsAre(256'000, 256'000));
}

TEST_F(registration, silence_repeats_by_the_configured_timers_and_then_tries_again) {
    set_keys({"RETRANSMIT_T1=300", "RETRANSMIT_T2=0x7d0", "NON_INVITE_TS_EXP=8"});
    start({"--rereg-inval", "30"});
    pass(38s);
    std::vector<int64_t> times;
    for (const sip_text& request : sent())
        times.push_back(request.at);
    EXPECT_THAT(times, ElementsAre(0, 300, 900, 2100, 4100, 6100, 38'000));
}

TEST_F(registration, the_lines_hear_of_a_lost_server_and_of_its_return) {
    start_registered();
    pass(150s + 32s);
    EXPECT_EQ(first_account().state, ALIAS_UNREGISTERED);
    pass(42s);
    EXPECT_THAT(ui(), ElementsAre("RSIP"));
    EXPECT_EQ(first_line().state, LS_IDLE_ERROR);

    inbox.clear();
    answer(await("REGISTER"), 200);
    EXPECT_THAT(ui(), ElementsAre("SVRD0", "SVRD0"));
    EXPECT_EQ(first_line().state, LS_IDLE);
}

TEST_F(registration, a_refusal_is_retried_five_seconds_after_its_transaction_ends) {
    start();
    for (const int status : {202, 302, 403, 404, 423, 503, 603}) {
        const int64_t refused_at = answer_each(1, status).front();
        pass(9999ms);
        EXPECT_THAT(sent(), IsEmpty()) << status;
        pass(1ms);
        EXPECT_EQ(inbox.at(0).at, refused_at + 10'000) << status;
    }
    EXPECT_THAT(ui(), ElementsAre("RSIP"));
}

TEST_F(registration, a_423_raises_the_expiry_at_once_and_for_good) {
    start({"-e", "30"});
    answer(expect("REGISTER"), 423, {"Min-Expires: 600"});
    const sip_text raised = expect("REGISTER");
    EXPECT_EQ(raised.header("Expires"), "600");
    answer(raised, 200, {"Expires: 60"});
    EXPECT_EQ(await("REGISTER").at, 300'000);
}

TEST_F(registration, no_answer_starts_a_storm) {
    start({"-e", "120"});
    answer(expect("REGISTER"), 200, {"Expires: 40"});
    sip_text request = await("REGISTER");
    const std::pair<int, const char*> answers[] = {
        {200, "Expires: 0"},      {200, "Contact: <sip:100@127.0.0.1:5060>;expires"},
        {200, "Expires: soon"},   {423, "Min-Expires: 0"},
        {423, "Min-Expires: -1"}, {423, "Min-Expires: 120"},
    };
    for (const auto& [status, header] : answers) {
        const int64_t answered_at = now();
        answer(request, status, {header});
        request = await("REGISTER");
        EXPECT_EQ(request.at, answered_at + 5000) << header;
        EXPECT_EQ(request.header("Expires"), "120") << header;
    }
    answer(request, 200, {"Expires: 99999999999999999999"});
    pass(1h);
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(registration, falls_over_to_the_backup_and_back) {
    set_two_accounts();
    start({"--syscfg", "--backup_svr"});
    EXPECT_EQ(expect("REGISTER").port, 5070);
    keep_silent();
    const sip_text backup = await("REGISTER sip:127.0.0.1:5071");
    EXPECT_EQ(backup.at, 32'000);
    answer(backup, 200);
    EXPECT_THAT(ui(), ElementsAre("RSIP", "SVRD3", "SVRD3"));

    answer(await("REGISTER sip:127.0.0.1:5070"), 200);
    const sip_text leaving = expect("REGISTER sip:127.0.0.1:5071");
    EXPECT_EQ(leaving.header("Expires"), "0");
    answer(leaving, 200);
    EXPECT_EQ(await("REGISTER sip:127.0.0.1:5070").at, 192'000);
}

TEST_F(registration, with_several_servers_each_account_is_reported_on_its_own) {
    set_two_accounts();
    start({"--syscfg", "--mul-svr"});
    EXPECT_THAT(ui(), ElementsAre("RSIP", "RSIP2", "RSIP3"));
    answer(expect("REGISTER sip:127.0.0.1:5070"), 200);
    pass(32s);
    EXPECT_THAT(ui(), ElementsAre("SVRD2", "SVRD2", "RSIP3"));
    EXPECT_EQ(first_line().state, LS_IDLE);
}

TEST_F(registration, with_several_numbers_each_binding_is_announced_once) {
    accepts_registers = true;
    start({"--mul-num", "--u3", "300"});
    EXPECT_THAT(ui(), ElementsAre("RSIP", "RSIP2", "RSIP4", "SVRD0", "SVRD2", "SVRD0", "SVRD4"));
    pass(150s);
    EXPECT_THAT(ui(), ElementsAre("SVRD0", "SVRD2", "SVRD0", "SVRD4"));
}

TEST_F(registration, a_logout_holds_for_every_binding_until_the_login) {
    start_registered({"--u2", "200", "--u3", "300"});
    user(":logout");
    const std::vector<sip_text> leaving = sent();
    ASSERT_EQ(leaving.size(), 3U);
    EXPECT_EQ(leaving[0].header("Contact"), "<sip:100@127.0.0.1:5060>;expires=0");
    answer(leaving[0], 200);
    answer(leaving[1], 401, challenge);
    const sip_text again = expect("REGISTER");
    EXPECT_EQ(again.header("Expires"), "0");
    answer(again, 200);
    answer(leaving[2], 500);
    pass(1h);
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_THAT(ui(), ElementsAre("logout", "logout", "LOGOUT"));

    user(":login");
    EXPECT_EQ(expect("REGISTER").header("Expires"), "300");
    EXPECT_THAT(ui(), ElementsAre("login"));
}

TEST_F(registration, a_login_overtakes_a_pending_logout) {
    start_registered();
    user(":logout");
    const sip_text leaving = expect("REGISTER");
    user(":login");
    const sip_text returning = expect("REGISTER");
    EXPECT_EQ(returning.header("Expires"), "300");
    answer(leaving, 200, {"Expires: 0"});
    answer(returning, 200);
    EXPECT_THAT(ui(), ElementsAre("login", "SVRD0", "SVRD0"));
}

TEST_F(registration, pmode_1_clears_the_old_bindings_until_its_first_success) {
    start({"--pmode", "1"});
    const sip_text first = expect("REGISTER");
    EXPECT_EQ(first.header("Contact"), "*");
    EXPECT_EQ(first.header("Expires"), "0");
    answer(first, 401, challenge);
    const sip_text second = expect("REGISTER");
    EXPECT_EQ(second.header("Contact"), "<sip:100@127.0.0.1:5060>");
    EXPECT_EQ(second.header("Expires"), "300");
    answer(second, 200);
    EXPECT_EQ(await("REGISTER").header("Contact"), "<sip:100@127.0.0.1:5060>;expires=300");
}

TEST_F(registration, reg_mode_keeps_the_challenge_and_exp_mode_caps_the_expiry) {
    root.write("/etc/hosts", "10.1.2.3 home.test\n");
    start({"--reg-mode", "1", "--exp-mode", "1", "--domain", "home.test"});
    answer(expect("REGISTER"), 401, challenge);
    answer(expect("REGISTER"), 200, {"Expires: 3600"});
    const sip_text refresh = await("REGISTER");
    EXPECT_EQ(refresh.at, 150'000);
    EXPECT_EQ(refresh.header("To"), "<sip:100@10.1.2.3>");
    EXPECT_EQ(refresh.parameter("Authorization", "nonce"), "n1");
    EXPECT_FALSE(refresh.has("Expires"));
}

TEST_F(registration, the_user_is_asked_for_a_login_and_told_of_refusals) {
    start({"--login-logout", "-l", ""});
    answer(expect("REGISTER"), 401, challenge);
    EXPECT_THAT(answer_each(3, 403), ElementsAre(120'000, 130'000, 140'000));
    EXPECT_THAT(ui(), ElementsAre("RSIP", "AUTH", "ERRID"));

    first_account().current_binding->login = "user";
    for (int round = 0; round < 3; ++round) {
        answer_each(1, 401, challenge);
        answer_each(1, 403);
    }
    answer_each(1, 409);
    EXPECT_THAT(ui(), ElementsAre("REAUTH", "LOGOUT"));
}

TEST_F(registration, the_servers_date_sets_the_clock_and_moves_no_timer) {
    start({"--update-systime"});
    answer(expect("REGISTER"), 200, {"Date: the day after tomorrow"});
    EXPECT_EQ(root.read("/tmp/clock.set"), "");
    answer(await("REGISTER"), 200, {"Date: Sat, 13 Nov 2010 23:29:00 GMT"});
    EXPECT_THAT(root.read("/tmp/clock.set"), testing::StartsWith("1289690940"));
    clock.step_wall_clock(-24h);
    EXPECT_EQ(await("REGISTER").at, 300'000);
}

TEST_F(registration, the_log_shows_no_credentials) {
    testing::internal::CaptureStderr();
    start();
    answer(expect("REGISTER"), 401, challenge);
    const sip_text request = expect("REGISTER");
    const std::string digest = request.parameter("Authorization", "response");
    answer(request, 200, {"Authentication-Info: rspauth=\"servers-proof\""});
    send({.method = "PUBLISH", .more = {"proxy-authorization : Digest a=1,", "\tresponse=\"folded\""}});
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_THAT(log, testing::HasSubstr("Authorization: ***"));
    for (const std::string secret : {digest.c_str(), "secret", "folded", "servers-proof"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

} // namespace
} // namespace quorin
