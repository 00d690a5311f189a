#include <gmock/gmock.h>

#include "core/address.h"
#include "core/md5.h"
#include "hex.h"
#include "net/bytes.h"
#include "net/relay.h"
#include "support/child.h"
#include "support/scripted_relay.h"

namespace quorin {
namespace {

using namespace std::chrono_literals;
using support::ipv4;
using support::scripted_relay;
using support::usual_patience;

const std::string granted(scripted_relay::granted);
const std::string ping = hex("db 00 00 01 00000000 0000");
const std::string pong = hex("db 01 00 01 00000000 0000");
const std::string data_header = hex("00 00 00 01 c0000207 13c4");

std::string disguised(std::string payload, char key) {
    for (char& byte : payload)
        byte ^= key;
    return payload;
}

struct tunnelling : testing::Test {
    support::private_network network;
    relay_options options{.server = ipv4("127.0.0.2", 1080), .user = "bob", .password = "sesame"};
    std::optional<scripted_relay> server;
    relay tunnel;

    void prepare(const std::string& script, int type = SOCK_DGRAM) {
        server.reset();
        server.emplace(script, "127.0.0.2");
        tunnel = relay_socket(AF_INET, type, 0).value();
        ASSERT_TRUE(relay_setopt(tunnel, options));
    }

    bool bind(uint16_t port = 7000) { return relay_bind(tunnel, ipv4("0.0.0.0", port)); }

    // Up to just after the first keepalive.
    void come_up() {
        prepare(hex("0500") + granted);
        ASSERT_TRUE(bind());
        EXPECT_EQ(server->receive(23), hex("050102  05 03 00 01 00000000 1b58") + ping);
        EXPECT_EQ(server->datagrams.receive(usual_patience), ping);
    }

    // The payload and its source, or the error.
    std::string deliver(const support::udp_peer& from, std::string_view datagram) {
        from.send(ipv4("127.0.0.1", 7000), datagram);
        std::vector<char> buffer(8);
        sockaddr_in source{};
        const auto size = relay_recvfrom(tunnel, buffer, 0, &source);
        if (!size)
            return strerrorname_np(relay_get_last_error(tunnel));
        return std::string(buffer.data(), *size) + " from " + dotted(source.sin_addr) + ":" +
               std::to_string(ntohs(source.sin_port));
    }

    void tell_on_control(std::string_view bytes) {
        server->send(bytes);
        ASSERT_TRUE(support::wait_readable(tunnel.control.get(), usual_patience));
    }

    int keepalives_until_failure() {
        int count = 0;
        while (count < 20 && relay_keepalive(tunnel))
            ++count;
        return count;
    }
};

TEST_F(tunnelling, logs_in_with_a_password_and_sends_to_the_address_of_the_reply) {
    prepare(hex("0502 0100  05 00 00 01 7f000003 0fa1"));
    support::udp_peer named(4001, "127.0.0.3");
    EXPECT_FALSE(relay_sendto(tunnel, "early", 0, ipv4("192.0.2.7", 5060)));
    EXPECT_EQ(relay_get_last_error(tunnel), ENOTTY);
    EXPECT_FALSE(relay_getsockname(tunnel));

    ASSERT_TRUE(bind(0));
    const sockaddr_in bound = relay_getsockname(tunnel).value();
    std::string request = hex("05 03 00 01 00000000");
    put_u16(request, ntohs(bound.sin_port));
    EXPECT_EQ(server->receive(25), hex("050102 01") + "\3bob\6sesame" + request);
    EXPECT_EQ(named.receive(usual_patience), ping);
    EXPECT_TRUE(bound == ipv4("127.0.0.2", ntohs(named.sender().sin_port)));

    EXPECT_EQ(relay_sendto(tunnel, "hello", 0, ipv4("192.0.2.7", 5060)), 5U);
    EXPECT_EQ(named.receive(usual_patience), data_header + "hello");

    _relay_close(tunnel);
    EXPECT_FALSE(relay_sendto(tunnel, "late", 0, ipv4("192.0.2.7", 5060)));
    EXPECT_FALSE(tunnel.control);
}

TEST_F(tunnelling, the_private_method_proves_the_password_and_disguises_the_payload) {
    options.encrypt = true;
    prepare(hex("05db 0100") + granted);
    ASSERT_TRUE(bind());
    EXPECT_EQ(server->receive(9), hex("0502db02 01") + "\3bob");
    const std::string key = server->receive(4);
    EXPECT_NE(key[3], 0);
    EXPECT_EQ(server->receive(16), platform::text_of(MD5("bob" + key + "sesame")));

    relay_sendto(tunnel, "hello", 0, ipv4("192.0.2.7", 5060));
    EXPECT_EQ(server->datagrams.receive(usual_patience), ping);
    EXPECT_EQ(server->datagrams.receive(usual_patience), data_header + disguised("hello", key[3]));
    EXPECT_EQ(deliver(server->datagrams, data_header + disguised("back", key[3])),
              "back from 192.0.2.7:5060");
}

TEST_F(tunnelling, a_failed_handshake_tells_why) {
    const struct {
        const char* script;
        std::optional<std::string> user;
        int error;
    } cases[] = {
        {"0501", "bob", EACCES},
        {"0502 0101", "bob", EACCES},
        {"0502", std::nullopt, EACCES},
        {"0502", std::string(300, 'u'), EACCES},
        {"0500  05 07 00 01 00000000 0000", "bob", 7},
        {"0500  05 00 00 04 20010db8 0000", "bob", EAFNOSUPPORT},
    };
    for (const auto& each : cases) {
        options.user = each.user;
        prepare(hex(each.script));
        EXPECT_FALSE(bind()) << each.script;
        EXPECT_EQ(relay_get_last_error(tunnel), each.error) << each.script;
        EXPECT_EQ(relay_get_state(tunnel), RELAY_NEW);
    }

    prepare(hex("0500 0500"));
    std::jthread hang_up([&] { server->receive(13), server->hang_up(); });
    EXPECT_FALSE(bind());
    EXPECT_EQ(relay_get_last_error(tunnel), EPIPE);
    hang_up.join();

    options.timeout = 50ms;
    prepare("");
    EXPECT_FALSE(bind());
    EXPECT_EQ(relay_get_last_error(tunnel), ETIMEDOUT);

    prepare("");
    server.reset();
    EXPECT_FALSE(relay_bind(tunnel, ipv4("127.0.0.9", 0)));
    EXPECT_EQ(relay_get_last_error(tunnel), EINVAL);
    EXPECT_FALSE(bind());
    EXPECT_EQ(relay_get_last_error(tunnel), ECONNREFUSED);
}

TEST_F(tunnelling, takes_only_well_formed_datagrams_and_only_from_the_relay) {
    come_up();
    const std::pair<std::string, const char*> cases[] = {
        {data_header + "longer than the buffer", "longer t from 192.0.2.7:5060"},
        {data_header, " from 192.0.2.7:5060"},
        {data_header.substr(0, 9), "EDOM"},
        {"", "EDOM"},
        {hex("00 00 01 01 c0000207 13c4 78"), "EDOM"},
        {hex("00 00 00 04 c0000207 13c4 78"), "EDOM"},
        {hex("05 00 00 01 c0000207 13c4 78"), "EDOM"},
        {hex("00 05 00 01 c0000207 13c4 78"), "EIO"},
        {ping, "EAGAIN"},
    };
    for (const auto& [datagram, outcome] : cases)
        EXPECT_EQ(deliver(server->datagrams, datagram), outcome);
    EXPECT_EQ(server->datagrams.receive(usual_patience), pong);

    for (const auto& stranger :
         {support::udp_peer(4000, "127.0.0.9"), support::udp_peer(4001, "127.0.0.2")}) {
        for (const std::string& datagram : {data_header + "forged", ping, pong})
            EXPECT_EQ(deliver(stranger, datagram), "EAGAIN");
    }
    EXPECT_FALSE(server->datagrams.receive());
    EXPECT_EQ(keepalives_until_failure(), 5);
}

TEST_F(tunnelling, an_answer_on_either_path_starts_the_count_of_keepalives_again) {
    come_up();
    EXPECT_EQ(keepalives_until_failure(), 5);
    deliver(server->datagrams, pong);
    EXPECT_EQ(keepalives_until_failure(), 6);
    tell_on_control(pong.substr(0, 3));
    EXPECT_EQ(keepalives_until_failure(), 0);
    tell_on_control(pong.substr(3));
    EXPECT_EQ(keepalives_until_failure(), 6);
}

TEST_F(tunnelling, answers_the_servers_keepalive_and_fails_once_the_server_has_hung_up) {
    come_up();
    tell_on_control(ping);
    EXPECT_TRUE(relay_keepalive(tunnel));
    EXPECT_EQ(server->receive(20), pong + ping);

    server.reset();
    ASSERT_TRUE(support::wait_readable(tunnel.control.get(), usual_patience));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(relay_keepalive(tunnel));
    EXPECT_EQ(relay_get_last_error(tunnel), EPIPE);
}

TEST_F(tunnelling, a_stream_connects_or_listens) {
    options.encrypt = true;
    prepare(hex("05db 0100") + granted, SOCK_STREAM);
    EXPECT_FALSE(relay_listen(tunnel));
    ASSERT_TRUE(relay_connect(tunnel, ipv4("192.0.2.7", 80)));
    const char key = server->receive(29).at(12);
    EXPECT_EQ(server->receive(10), hex("05 01 00 01 c0000207 0050"));
    EXPECT_TRUE(relay_getsockname(tunnel).value() == ipv4("127.0.0.2", 4000));

    const std::string text = std::string(1024, 'a') + std::string(500, 'b');
    EXPECT_EQ(relay_send(tunnel, text, 0), text.size());
    EXPECT_TRUE(relay_keepalive(tunnel));
    EXPECT_EQ(server->receive(text.size() + 10), disguised(text, key) + ping);
    server->send(disguised("back", key));
    std::string buffer(4, ' ');
    EXPECT_EQ(relay_recv(tunnel, buffer, MSG_WAITALL), 4U);
    EXPECT_EQ(buffer, "back");

    prepare(hex("0500") + granted, SOCK_STREAM);
    ASSERT_TRUE(bind() && relay_listen(tunnel));
    EXPECT_EQ(server->receive(14).substr(4), hex("05 02 00 01 00000000 1b58"));
    EXPECT_FALSE(relay_send(tunnel, "x", 0));
    EXPECT_EQ(relay_get_last_error(tunnel), ENOTTY);
}

} // namespace
} // namespace quorin
