/*
 * Checks where the agent takes its settings from, which source wins, and what replaces a value
 * that is out of range. Keys, environment variables, sockets and files are prepared before the
 * launch, because the agent reads them while starting. The outcome is then judged by the first
 * REGISTER, by what the user interface is told, or by the global settings themselves. One set of
 * account keys serves both the store and the environment, so both must lead to the same account.
 */
#include "app/timer_settings.h"
#include "fixture/agent_rig.h"
#include "platform/text.h"

namespace quorin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// Only the second number of contact 0 is filled in, which gives the binding the id 1, as ids count
// from 0. VENID must stay last, because a test replaces the final entry.
const texts account_keys{
    "SIP_GROUP_NUM=1",          "SIP_PROXY=127.0.0.1:5070",       "SIP_LOCAL_PORT=5062",
    "SIP_CONTACT0_GROUP=0",     "SIP_CONTACT0_DIAL_DIGITS_2=200", "SIP_CONTACT0_DISPLAY_NAME_2=Two",
    "SIP_CONTACT0_LOGIN_2=two", "SIP_CONTACT0_EXPIRED=90",        "VENID=desk",
};

struct configuration : agent_test {
    void expect_the_account_of_the_keys() {
        const sip_text request = expect("REGISTER sip:127.0.0.1:5070");
        EXPECT_EQ(request.header("To"), "\"Two\" <sip:200@127.0.0.1>");
        EXPECT_EQ(request.header("Contact"), "<sip:200@127.0.0.1:5062>;expires=90");
        EXPECT_EQ(request.header("User-Agent"), "DESK");
        EXPECT_EQ(first_account().current_binding->id, 1);
        // The challenge brings out the login: the credentials must name "two", not the number 200.
        answer(request, 401, {R"(WWW-Authenticate: Digest realm="r", nonce="n")"});
        EXPECT_EQ(expect("REGISTER").parameter("Authorization", "username"), "two");
    }

    std::vector<int> line_numbers() {
        std::vector<int> numbers;
        for (const group& grp : agent.phone.groups) {
            for (const line& ln : grp.lines)
                numbers.push_back(ln.line_id);
        }
        return numbers;
    }
};

TEST_F(configuration, comes_from_the_store) {
    set_keys(account_keys);
    // The environment and the command line disagree with the store on purpose. With --syscfg the
    // store wins, so port 5062 is expected, and neither 5064 nor user 999.
    setenv("SIP_LOCAL_PORT", "5064", 1);
    ASSERT_TRUE(launch({"--envcfg", "--syscfg", "--agent", "any", "-u", "999"}));
    expect_the_account_of_the_keys();
}

TEST_F(configuration, an_empty_vendor_key_is_no_user_agent) {
    texts keys = account_keys;
    keys.back() = "VENID=";
    set_keys(keys);
    ASSERT_TRUE(launch({"--envcfg", "--syscfg", "--agent", "any"}));
    // The empty key still overrules --agent, so the built-in name goes out instead of "any".
    EXPECT_EQ(expect("REGISTER").header("User-Agent"), "KUV SIP");
}

TEST_F(configuration, comes_from_the_environment_except_for_the_timers) {
    // The view of the name stops at '=' without a terminator, so it needs a copy. The view of the
    // value runs to the end of the setting, whose own terminator ends it.
    for (const std::string& setting : account_keys)
        setenv(std::string(platform::before(setting, '=')).c_str(), platform::after(setting, '=').data(), 1);
    setenv("RETRANSMIT_T1", "900", 1);
    // Without --syscfg the store's port 5064 must lose to the environment's 5062, but its T1 of
    // 700 must beat the environment's 900.
    set_keys({"SIP_LOCAL_PORT=5064", "RETRANSMIT_T1=700"});
    ASSERT_TRUE(launch({"--envcfg", "--agent", "any"}));
    expect_the_account_of_the_keys();
    // The REGISTER with credentials gets no answer, so its first repeat comes after one T1.
    EXPECT_EQ(await("REGISTER").at, 700);
}

TEST_F(configuration, the_command_line_skips_what_it_does_not_know_and_corrects_numbers) {
    // Unknown words are passed over without swallowing the options after them, and the final
    // --lport has no value, which leaves port 5060. The numbers 95, 0 and 0 for --dtmf,
    // --rereg-inval and -e are replaced by 101, 10 and 300.
    start({"--bogus",  "stray",  "--dtmf", "95",   "--rereg-inval=0", "--tos", "0xb8",
           "--nowait", "--u3",   "300",    "--l3", "three",           "-e",    "0",
           "-f",       "555",    "-t",     "4",    "--dial-on-hold",  "0",     "--agent",
           "",         "--lport"});
    EXPECT_EQ(gi_dtmf_pt, 101);
    EXPECT_EQ(gi_register_retry_interval, 10);
    EXPECT_FALSE(gi_dial_on_hold || gi_user_agent || first_account().call_waiting);
    EXPECT_TRUE(alias_forwards(first_account(), FORWARD_BUSY));
    EXPECT_EQ(alias_get_contact_by_id(first_account(), 2)->login, "three");

    // Reading the option back from the socket shows that the hexadecimal value was understood and
    // also applied.
    int tos = 0;
    socklen_t length = sizeof tos;
    getsockopt(agent.phone.sip_fd, IPPROTO_IP, IP_TOS, &tos, &length);
    EXPECT_EQ(tos, 0xb8);
    const sip_text first = expect("REGISTER");
    EXPECT_EQ(first.header("Contact"), "<sip:100@127.0.0.1:5060>;expires=300");
    EXPECT_EQ(expect("REGISTER").header("Contact"), "<sip:300@127.0.0.1:5060>;expires=300");

    // An empty user agent is none.
    EXPECT_EQ(first.header("User-Agent"), "KUV SIP");
    send(far_request{.method = "OPTIONS"});
    EXPECT_EQ(expect("SIP/2.0 200").header("User-Agent"), "KUV SIP");
}

TEST_F(configuration, a_timer_key_outside_its_range_takes_its_fallback) {
    set_osip_default_value();
    EXPECT_EQ(invite_ts_exp, 32s);
    EXPECT_EQ(unanswer_exp, 180s);
    // The order matters, because the settings are globals that carry over from case to case. The
    // empty T1 keeps the 2 s set just before it, while 199 is out of range and falls back to 500
    // ms. 4294970 s is 4294970000 ms, just beyond 32 bits, where it would wrap round to a
    // harmless-looking 2704 ms. INVITE_TS_EXP falls back to 180 s, not to the 32 s that apply
    // without a key.
    const std::tuple<const char*, milliseconds&, milliseconds> cases[] = {
        {"RETRANSMIT_T1=2000", retransmit_t1, 2s},
        {"RETRANSMIT_T1=", retransmit_t1, 2s},
        {"RETRANSMIT_T1=199", retransmit_t1, 500ms},
        {"RETRANSMIT_T2=8001", retransmit_t2, 4s},
        {"NON_INVITE_TS_EXP=4294970", non_invite_ts_exp, 32s},
        {"INVITE_TS_EXP=360", invite_ts_exp, 360s},
        {"INVITE_TS_EXP=4", invite_ts_exp, 180s},
        {"UNANSWER_EXP=31", unanswer_exp, 32s},
        {"UNANSWER_FW_EXP=600", unanswer_fw_exp, 600s},
        {"UNANSWER_FW_EXP=601", unanswer_fw_exp, 30s},
        {"CALLEE_UNANSWER_EXP=16", gi_caller_drop_call_exp, 16s},
        {"CALLEE_UNANSWER_EXP=15", gi_caller_drop_call_exp, 0s},
    };
    for (const auto& [key, setting, expected] : cases) {
        set_keys({key});
        set_osip_default_value();
        EXPECT_EQ(setting, expected) << key;
    }
}

TEST_F(configuration, there_is_a_line_for_each_pair_of_sockets) {
    add_line();
    add_line();
    unlink(root.path("/tmp/.oskel2").c_str());
    start();
    EXPECT_THAT(line_numbers(), ElementsAre(2, 1));
    EXPECT_THAT(ui(1), ElementsAre("RSIP"));
}

TEST_F(configuration, a_pattern_is_no_format_and_a_fixed_path_serves_one_line) {
    add_line();
    // Only "%d" stands for the line's index; "%s" and "%n" must remain in the path as they are.
    // Both gateways exist, but the fixed --ui path has room for one line only, so the second is
    // not created.
    const scripted_gateway first(root.path("/tmp/%s%n0"));
    const scripted_gateway second(root.path("/tmp/%s%n1"));
    start({"--mg", root.path("/tmp/%s%n%d"), "--ui", root.path("/tmp/.oskel1")});
    EXPECT_THAT(line_numbers(), ElementsAre(1));
    EXPECT_EQ(first_line().mg_addr, first.path());
}

TEST_F(configuration, only_groups_with_a_line_and_a_complete_account_are_kept) {
    add_line();
    set_keys({"SIP_GROUP_NUM=2", "DTMF_PAYLOAD_TYPE=90", "SIP_STUN_SERVER=stun.test",
              "SIP_NAT_TRAVERSAL=NONE", "SIP_CONTACT0_GROUP=0", "SIP_CONTACT0_DIAL_DIGITS=1", // no server
              "SIP_CONTACT1_GROUP=0", "SIP_CONTACT1_PROXY=h",                                 // no number
              "SIP_CONTACT2_GROUP=5", "SIP_CONTACT2_DIAL_DIGITS=1", "SIP_CONTACT2_PROXY=h",
              "SIP_CONTACT3_GROUP=0", "SIP_CONTACT3_DIAL_DIGITS=1", "SIP_CONTACT3_PROXY=h",
              "SIP_CONTACT3_DISABLE=1", "SIP_CONTACT17_GROUP=1", "SIP_CONTACT17_DIAL_DIGITS=17",
              "SIP_CONTACT17_PROXY=127.0.0.1:5070"});
    ASSERT_TRUE(launch({"--syscfg"}));
    EXPECT_THAT(line_numbers(), ElementsAre(2));
    EXPECT_EQ(gi_dtmf_pt, 96);
    answer(expect("REGISTER"), 200);
    EXPECT_THAT(ui(1), ElementsAre("RSIP", "SVRD17", "SVRD17"));
    // The line of the dropped group is told nothing at all.
    EXPECT_THAT(ui(0), IsEmpty());
}

TEST_F(configuration, without_a_server_only_peer_to_peer_starts) {
    EXPECT_FALSE(launch({"-u", "100"}));
    EXPECT_FALSE(launch({"--syscfg"}));
    // A group count without any account is still not enough to start.
    set_keys({"SIP_GROUP_NUM=1"});
    EXPECT_FALSE(launch({"--syscfg"}));

    set_keys({"SIP_P2P_ENABLE=1", "@eth0_ip=127.0.0.1"});
    ASSERT_TRUE(launch({"--syscfg"}));
    EXPECT_THAT(ui(), ElementsAre("RSIP", "SVRD2"));
    EXPECT_EQ(first_account().current_binding->display_name, "P2P");
    EXPECT_EQ(first_account().current_binding->reg_cseq, 1);
}

TEST_F(configuration, a_server_in_the_hosts_file_needs_no_query) {
    // The name server really listens, and resolv.conf points to it, so a query would be seen. It
    // is checked only after the REGISTER has arrived, when the name must have been resolved.
    support::udp_peer name_server(53);
    root.write("/etc/resolv.conf", "nameserver 127.0.0.1\n");
    root.write("/etc/hosts", "127.0.0.1 pbx.test\n");
    start({"-s", "pbx.test:5070"});
    EXPECT_THAT(expect("REGISTER sip:pbx.test:5070").header("To"), StartsWith("<sip:100@pbx.test>"));
    EXPECT_FALSE(name_server.receive());
}

} // namespace
} // namespace quorin
