#include "net/gateway.h"

#include <atomic>
#include <cstring>
#include <thread>

#include <gmock/gmock.h>

#include "fixture/loop.h"
#include "net/icmp.h"
#include "network_node.h"

namespace oskel {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace testing;
using support::ipv4;
using bytes = std::vector<uint8_t>;

std::string text_of(const std::optional<sockaddr_in>& address) {
    return address ? *sock_ntop_host(*address) : "none";
}

// Runs the script for each request, on a thread of its own because the client blocks.
struct echo_server {
    echo_server(uint16_t port, const std::function<void(support::udp_peer&)>& script)
        : socket(port), thread([this, script](const std::stop_token& stop) {
              while (!stop.stop_requested()) {
                  if (const auto request = socket.receive(10ms)) {
                      EXPECT_EQ(request, "ECHOGWADDRRQ");
                      ++requests;
                      script(socket);
                  }
              }
          }) {}

    support::udp_peer socket;
    std::atomic<int> requests = 0;
    std::jthread thread;
};

const std::string outside_answer = "ECHOGWADDRRP\xc0\x00\x02\x07\x13\xc4"s;

void answer(support::udp_peer& server) { server.reply(outside_answer); }

// Discovery reads the environment and remembers its last answer.
struct unlearned : Test {
    unlearned() {
        for (const char* variable : {"ECHOSVR_ADDR", "GKADDR", "GATE_METRIC", "GATE_TIMEOUT"})
            unsetenv(variable);
        forget_echo_gateway_addr();
    }
};

struct echo : unlearned, support::private_network, fixture::world {};

TEST_F(echo, an_answer_is_kept_for_a_minute) {
    std::optional<echo_server> server(std::in_place, 54210, answer);
    EXPECT_EQ(text_of(echo_gateway_addr()), "192.0.2.7:5060");
    server.reset();
    setenv("ECHOSVR_ADDR", "not an address", 1);

    clock.advance(60'999ms);
    EXPECT_EQ(text_of(detect_gateway_addr(ipv4("192.0.2.1", 0))), "192.0.2.7:5060");
    clock.advance(1ms);
    EXPECT_EQ(text_of(echo_gateway_addr()), "none");
}

TEST_F(echo, the_environment_names_the_server_before_the_setting) {
    const auto asks = [&](uint16_t port) {
        clock.advance(1h);
        const echo_server server(port, answer);
        return echo_gateway_addr().has_value();
    };
    set("ECHOSVR_DEFAULT_ADDR", "127.0.0.1:1001");
    EXPECT_TRUE(asks(1001));
    setenv("GKADDR", "127.0.0.1:1002", 1);
    EXPECT_TRUE(asks(1002));
    setenv("ECHOSVR_ADDR", "127.0.0.1", 1);
    EXPECT_TRUE(asks(54210));
}

TEST_F(echo, only_a_whole_answer_of_the_server_counts) {
    const support::udp_peer other_port, other_host(54210, "127.0.0.2");
    const echo_server server(54210, [&](support::udp_peer& socket) {
        for (int round = 0; round < 10; ++round) {
            other_port.send(socket.sender(), "ECHOGWADDRRPforged");
            other_host.send(socket.sender(), "ECHOGWADDRRPforged");
            socket.reply("ECHOGWADDRRPshort");
            socket.reply("ECHOGWADDRRQanswer");
        }
        answer(socket);
    });
    EXPECT_EQ(text_of(echo_gateway_addr()), "192.0.2.7:5060");
}

TEST_F(echo, gives_up_after_eight_attempts) {
    const echo_server server(54210, [&](support::udp_peer& socket) {
        clock.advance(250ms);
        socket.reply("noise");
    });
    EXPECT_EQ(text_of(echo_gateway_addr()), "none");
    EXPECT_TRUE(support::eventually([&] { return server.requests == 8; })) << server.requests;
}

bytes ip_packet(uint8_t protocol, const bytes& options, const bytes& payload) {
    bytes packet(20);
    packet[0] = static_cast<uint8_t>(0x45 + options.size() / 4);
    packet[9] = protocol;
    packet.insert(packet.end(), options.begin(), options.end());
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

TEST(icmp, the_checksum_is_that_of_rfc_1071) {
    EXPECT_EQ(ntohs(in_chksum(bytes{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7})), 0x220d);
    EXPECT_EQ(ntohs(in_chksum(bytes{0x00, 0x01, 0xf2})), 0x0dfe);
}

TEST(icmp, an_error_counts_when_it_quotes_the_whole_header_of_the_probe) {
    const auto error = [](uint8_t type, uint8_t code, uint8_t quoted_protocol = IPPROTO_UDP) {
        bytes message = ip_packet(quoted_protocol, {1, 1, 1, 1}, {0x80, 0x01, 0x4e, 0x20, 0, 12, 0, 0});
        message.insert(message.begin(), {type, code, 0, 0, 0, 0, 0, 0});
        return ip_packet(IPPROTO_ICMP, {}, message);
    };
    EXPECT_TRUE(answers_probe(error(3, 3), 0x8001, 20000) && answers_probe(error(11, 0), 0x8001, 20000));
    EXPECT_FALSE(answers_probe(error(3, 3), 0x8002, 20000) || answers_probe(error(3, 3), 0x8001, 20001));
    for (const bytes& other : {error(3, 1), error(11, 1), error(3, 3, IPPROTO_TCP)})
        EXPECT_FALSE(answers_probe(other, 0x8001, 20000));

    const bytes whole = error(11, 0);
    for (auto end = whole.begin(); end != whole.end(); ++end)
        EXPECT_FALSE(answers_probe(bytes(whole.begin(), end), 0x8001, 20000));
}

TEST(icmp, a_recorded_route_is_not_read_beyond_its_end) {
    const auto reply = [](uint8_t length, uint8_t pointer) {
        return ip_packet(IPPROTO_ICMP, {1, 7, length, pointer, 10, 0, 0, 1, 10, 0, 0, 2},
                         {0, 0, 0, 0, 0, 9, 0, 0});
    };
    EXPECT_EQ(ntohl(recorded_address(reply(11, 12), 9, 1).value().s_addr), 0x0a000002u);
    EXPECT_FALSE(recorded_address(reply(11, 12), 8, 1) ||
                 recorded_address(reply(11, 12), 9, SIZE_MAX / 4 + 1));
    EXPECT_FALSE(recorded_address(reply(11, 8), 9, 1) || recorded_address(reply(11, 0), 9, 0));
    EXPECT_FALSE(recorded_address(reply(11, 255), 9, 2) || recorded_address(reply(39, 40), 9, 2));

    const bytes whole = reply(11, 12);
    for (auto end = whole.begin(); end != whole.end(); ++end)
        EXPECT_FALSE(recorded_address(bytes(whole.begin(), end), 9, 0));
    EXPECT_FALSE(recorded_address(ip_packet(IPPROTO_ICMP, {1, 1, 1, 7}, {0, 0, 0, 0, 0, 9, 0, 0}), 9, 0));
}

// phone 10.0.0.2 -- .1 gateway 198.51.100.2 -- .1 provider 203.0.113.2 -- .1 server
struct trace : unlearned {
    trace() {
        gateway.serve(phone, "inside", "10.0.0.1/24", "10.0.0.2/24");
        provider.serve(gateway, "inside", "198.51.100.1/24", "198.51.100.2/24");
        server.serve(provider, "inside", "203.0.113.1/24", "203.0.113.2/24");
        const std::string route =
            "cd /proc/sys/net/ipv4; echo 1 >ip_forward; echo 0 >icmp_ratelimit; ip route add ";
        server.run(route + "default via 203.0.113.2");
        provider.run(route + "10.0.0.0/24 via 198.51.100.2");
        gateway.run(route + "default via 198.51.100.1");
        phone.run("ip route add default via 10.0.0.1");
    }

    fixture::network_node server, provider, gateway, phone;
    const sockaddr_in destination = ipv4("203.0.113.1", 5060);
    sockaddr_in found{};
};

TEST_F(trace, finds_the_outside_address_of_each_router) {
    EXPECT_EQ(get_outside_addr(destination, 1, 20s, found), trace_error::none);
    EXPECT_EQ(text_of(found), "198.51.100.1");

    setenv("ECHOSVR_ADDR", "not an address", 1);
    EXPECT_EQ(text_of(detect_gateway_addr(destination)), "198.51.100.2");
    setenv("GATE_METRIC", "1", 1);
    EXPECT_EQ(text_of(trace_gateway_addr(destination)), "203.0.113.2");
    setenv("GATE_METRIC", "8", 1);
    EXPECT_EQ(text_of(trace_gateway_addr(destination)), "none");
}

TEST_F(trace, looks_past_a_silent_router) {
    provider.run("ip rule add iif lo blackhole");
    phone.enter();
    EXPECT_EQ(get_outside_addr(destination, 1, 3ms, found), trace_error::no_answer);
    EXPECT_EQ(get_gate_addr(destination, 1, 900ms, found), trace_error::none);
    EXPECT_EQ(text_of(found), "198.51.100.2");
}

TEST_F(trace, tells_why_it_failed) {
    support::udp_peer third_try(20002);
    support::udp_peer first_try(20000), second_try(20001);
    EXPECT_EQ(get_outside_addr(ipv4("127.0.0.1", 0), 1, 3ms, found), trace_error::no_answer);
    EXPECT_EQ(third_try.receive(20s), "\2\0\0\0"s);
    EXPECT_EQ(ntohs(third_try.sender().sin_port), (getpid() | 0x8000) & 0xffff);

    EXPECT_EQ(get_outside_addr(destination, 255, 1s, found), trace_error::ttl_option);
    EXPECT_EQ(get_gate_addr_ex(destination, 9, 3ms, found), trace_error::no_answer);
    phone.run("ip route delete default");
    EXPECT_EQ(get_gate_addr(destination, 1, 1s, found), trace_error::probe_send);
    EXPECT_EQ(get_gate_addr_ex(destination, 1, 1s, found), trace_error::echo_send);
}

} // namespace
} // namespace oskel
