#include "fixture/agent_rig.h"
#include "support/peers.h"

namespace quorin {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;

const std::string keepalive = "\r\n\0"s;

struct behind_nat : agent_test {
    // When and to which port each such datagram went.
    std::vector<std::pair<int64_t, int>> times_of(std::string_view beginning) const {
        std::vector<std::pair<int64_t, int>> times;
        for (const sip_text& datagram : other_datagrams) {
            if (datagram.text.starts_with(beginning))
                times.emplace_back(datagram.at, datagram.port);
        }
        return times;
    }

    std::string last_id() const { return other_datagrams.back().text.substr(4, 16); }

    // 192.0.2.7 and the port.
    static std::string binding_response(const std::string& id, uint16_t port) {
        return "\1\1\0\x0c"s + id + "\0\1\0\x08\0\1"s + static_cast<char>(port >> 8) +
               static_cast<char>(port) + "\xc0\0\2\7"s;
    }
};

TEST_F(behind_nat, the_groups_wait_for_the_answer_to_the_last_stun_request) {
    listen(3478);
    start({"-x", "127.0.0.1", "--mwi", "1", "--noalive"});
    send(binding_response(std::string(16, '\0'), 666));
    pass(3s);
    const std::string late_id = last_id();
    pass(3s);

    const std::string genuine = binding_response(last_id(), 40000);
    for (const std::string& useless :
         {binding_response(late_id, 666), binding_response("0123456789abcdef", 666),
          "\1\x11" + genuine.substr(2), "\1\1\0\0"s + last_id(), genuine.substr(0, 31)})
        send(useless);
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_EQ(agent.phone.client, "127.0.0.1:5060");
    EXPECT_FALSE(first_line().mg_client);

    send(genuine);
    const sip_text request = expect("REGISTER");
    EXPECT_THAT(request.header("Via"), HasSubstr(" 192.0.2.7:40000;"));
    EXPECT_THAT(request.header("Contact"), HasSubstr("<sip:100@192.0.2.7:40000>"));
    answer(request, 200);
    const sip_text subscription = await("SUBSCRIBE");
    EXPECT_EQ(subscription.at, 8000);
    EXPECT_TRUE(first_line().mg_client);
    answer(subscription, 200);

    pass(28s);
    EXPECT_THAT(times_of("\0\1\0\x08"s), ElementsAre(Pair(3000, 3478), Pair(6000, 3478), Pair(36'000, 3478)));
    send(binding_response(last_id(), 5060));
    send(genuine);
    const sip_text refresh = await("REGISTER");
    EXPECT_EQ(refresh.at, 156'000);
    EXPECT_THAT(refresh.header("Contact"), HasSubstr("<sip:100@192.0.2.7>"));
}

TEST_F(behind_nat, the_agent_registers_the_address_that_a_real_stun_server_sees) {
    const support::coturn server;
    listen(3500);
    start({"-x", "127.0.0.1:3500"});
    pass(3s);
    EXPECT_THAT(sent(), IsEmpty());

    support::udp_peer outside_of_nat(40000, "127.0.0.9");
    outside_of_nat.send(support::ipv4("127.0.0.1", server.port), other_datagrams.at(0).text);
    send(outside_of_nat.receive(support::usual_patience).value());
    EXPECT_THAT(expect("REGISTER").header("Contact"), HasSubstr("<sip:100@127.0.0.9:40000>"));
}

TEST_F(behind_nat, a_keepalive_goes_to_every_accounts_server_after_each_quiet_interval) {
    listen(5060, "127.0.0.2");
    root.write("/etc/hosts", "127.0.0.2 backup\n");
    set_keys({"SIP_KEEPALIVE_INTERVAL=20", "SIP_GROUP_NUM=1", "SIP_CONTACT0_GROUP=0",
              "SIP_CONTACT0_DIAL_DIGITS=100", "SIP_CONTACT0_SERVER=127.0.0.1:5070", "SIP_CONTACT1_GROUP=0",
              "SIP_CONTACT1_DIAL_DIGITS=200", "SIP_CONTACT1_SERVER=backup"});
    start_registered({"--syscfg"});
    pass(55s);
    send("anything");
    pass(25s);
    EXPECT_THAT(times_of(keepalive), ElementsAre(Pair(20'000, 5070), Pair(20'000, 5060), Pair(40'000, 5070),
                                                 Pair(40'000, 5060), Pair(80'000, 5070), Pair(80'000, 5060)));
    EXPECT_EQ(other_datagrams.back().text, keepalive);
}

TEST_F(behind_nat, with_stun_only_what_is_received_puts_the_keepalive_off) {
    listen(3479);
    start({"-x", "127.0.0.1:3479"});
    pass(10s);
    EXPECT_THAT(times_of(keepalive), ElementsAre(Pair(10'000, 5070)));
    EXPECT_EQ(times_of("\0\1"s).back(), std::pair(int64_t{9000}, 3479));
}

} // namespace
} // namespace quorin
