#include "support/scripted_relay.h"

#include "app/relay_selection.h"
#include "fixture/agent_rig.h"
#include "net/ciphers.h"
#include "platform/text.h"
#include "support/child.h"

namespace quorin {
namespace {

using namespace std::string_literals;
using support::scripted_relay;
using support::usual_patience;
using testing::AllOf;
using testing::ExitedWithCode;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

const std::string granted(scripted_relay::granted);
const std::string ping = "\xdb\0\0\1\0\0\0\0\0\0"s;
const std::string pong = "\xdb\1\0\1\0\0\0\0\0\0"s;
const std::string servers_header = "\0\0\0\1\x7f\0\0\1\x13\xce"s; // 127.0.0.1:5070

struct relayed : agent_test {
    std::optional<scripted_relay> relay;

    void start_through(const std::string& login_answers, texts arguments = {}) {
        relay.emplace(login_answers + granted, "127.0.0.2");
        arguments.insert(arguments.end(), {"--relay-server", "127.0.0.2", "--relay-port", "1080",
                                           "--relay-user", "bob", "--relay-passwd", "sesame"});
        start(arguments);
        EXPECT_EQ(next_datagram(), ping);
    }

    std::string next_datagram() { return relay->datagrams.receive(usual_patience).value(); }

    void from_relay(const std::string& datagram) {
        relay->datagrams.reply(datagram);
        settle();
    }

    bool registered() { return first_account().state == ALIAS_REGISTERED; }
};

TEST_F(relayed, the_agent_registers_from_the_relays_address_and_listens_only_to_the_relay) {
    start_through("\5\2\1\0"s);
    EXPECT_EQ(relay->receive(15), "\5\1\2\1\3bob\6sesame");
    const std::string datagram = next_datagram();
    EXPECT_THAT(datagram, StartsWith(servers_header + "REGISTER "));
    const sip_text request{datagram.substr(servers_header.size())};
    const int port = ntohs(relay->datagrams.sender().sin_port);
    EXPECT_THAT(request.header("Contact"), HasSubstr(platform::format("@127.0.0.2:%d>", port)));

    send(make_response(request, 200));
    send(servers_header + make_response(request, 200));
    EXPECT_FALSE(registered());
    from_relay(servers_header + make_response(request, 200));
    EXPECT_TRUE(registered());
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(relayed, the_private_method_replaces_the_cipher_on_the_way_out_and_logs_no_secret) {
    testing::internal::CaptureStderr();
    start_through("\5\xdb\1\0"s, {"--relay-encrypt", "--rc4-crypt", "--rc4-key", "rc4key"});
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                AllOf(Not(HasSubstr("sesame")), Not(HasSubstr("rc4key"))));
    const char key = relay->receive(13).at(12);
    const auto disguised = [key](std::string text) {
        for (char& byte : text)
            byte ^= key;
        return text;
    };

    const sip_text request{disguised(next_datagram().substr(servers_header.size()))};
    EXPECT_EQ(request.method(), "REGISTER");
    std::string response = make_response(request, 200);
    rc4_crypt("rc4key", response);
    from_relay(servers_header + disguised(response));
    EXPECT_TRUE(registered());
}

TEST_F(relayed, the_agent_ends_at_the_seventh_keepalive_without_an_answer) {
    start_through("\5\0"s);
    pass(100s);
    from_relay(pong);
    pass(199s);
    std::string ten_pings;
    for (int i = 0; i < 10; ++i)
        ten_pings += ping;
    EXPECT_EQ(relay->receive(113).substr(13), ten_pings);
    EXPECT_EXIT(pass(1s), ExitedWithCode(255), "FUNCTION FAILED");
}

TEST_F(relayed, the_agent_sleeps_on_when_the_relay_hangs_up_and_ends_at_the_next_keepalive) {
    start_through("\5\0"s);
    relay.reset();
    pass(29s);
    EXPECT_LT(turns, 100);
    EXPECT_EXIT(pass(1s), ExitedWithCode(255), "FUNCTION FAILED");
}

TEST(relay_selection, moves_on_after_five_refusals_or_one_time_out) {
    const support::private_network network;
    const support::fake_clock clock;
    relay_options options;
    options.timeout = 1s;
    EXPECT_EXIT(select_relay_server("127.0.0.1", 7000, options), ExitedWithCode(255),
                "cannot bind relay socket!");

    const scripted_relay refusing("\5\xff", "127.0.0.2", 5000);
    const scripted_relay silent("", "127.0.0.3", 7000);
    const scripted_relay working("\5\0"s + granted, "127.0.0.4", 7000);
    const scripted_relay spare("\5\0"s + granted, "127.0.0.5", 7000);
    const auto tunnel =
        select_relay_server("127.0.0.2:5000,nowhere.invalid,127.0.0.3,127.0.0.4,127.0.0.5", 7000, options);
    EXPECT_TRUE(tunnel.value().relay_address == support::ipv4("127.0.0.4", 4000));
    EXPECT_EQ(refusing.connections(), 5U);
    EXPECT_EQ(refusing.receive(4), "\5\2\2\0"s); // having been refused, and having no user
    EXPECT_EQ(silent.connections(), 1U);
    EXPECT_EQ(working.receive(3), "\5\1\2");
    EXPECT_EQ(spare.connections(), 0U);
}

} // namespace
} // namespace quorin
