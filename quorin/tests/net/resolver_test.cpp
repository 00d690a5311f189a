#include <gmock/gmock.h>

#include <thread>

#include "net/bytes.h"
#include "net/resolver.h"
#include "platform/text.h"
#include "support/fake_clock.h"
#include "support/network.h"
#include "support/peers.h"

namespace quorin {
namespace {

using namespace std::string_literals;
using support::usual_patience;
using testing::ElementsAre;
using testing::IsEmpty;

std::string shown(std::optional<in_addr> address) { return address ? dotted(*address) : "nothing"; }

// The query turned into its answer: 192.0.2.7.
std::string answer_to(std::string query) {
    query.replace(2, 6, "\x81\x80\0\1\0\1"s);
    return query + "\xc0\x0c\0\1\0\1\0\0\0\x3c\0\4\xc0\0\2\7"s;
}

struct resolving : testing::Test {
    support::private_network network;
    support::scratch_folder folder;
    ksock_registry sockets;
    resolver dns{nullptr, sockets};
    std::vector<std::string> results;

    bool start(std::string_view config, std::string_view hosts = "") {
        folder.write("/resolv.conf", config);
        folder.write("/hosts", hosts);
        return resolver_start(dns, folder.path("/resolv.conf"), folder.path("/hosts"));
    }

    void ask(std::string_view name) {
        resolver_go(dns, name, [this](std::optional<in_addr> address) { results.push_back(shown(address)); });
    }

    void turn() {
        resolver_run(dns);
        ksock_run(sockets, 0);
    }
};

struct resolving_by_script : resolving {
    support::fake_clock clock;
    support::udp_peer server{53, "127.0.0.53"};

    resolving_by_script() { start("nameserver 127.0.0.53\n"); }

    std::string next_query() {
        turn();
        return server.receive(usual_patience).value();
    }

    void deliver(const support::udp_peer& from, std::string_view datagram) {
        from.send(server.sender(), datagram);
        ASSERT_TRUE(support::wait_readable(dns.fd, usual_patience));
        turn();
    }
};

TEST_F(resolving, starts_from_the_first_ten_servers_and_the_first_name_of_each_host) {
    EXPECT_FALSE(resolver_start(dns, folder.path("/missing"), std::nullopt));

    std::string config =
        "search example.test\nnameserver ::1\nnameserver 10.9.9.9" + std::string(81, ' ') + "\n";
    for (int i = 1; i <= 12; ++i)
        config += platform::format("NAMESERVER\t10.0.0.%d\n", i);
    ASSERT_TRUE(start(config, "#10.1.1.1 old\n10.1.1.2\tpbx second\n10.1.1.3 pbx\n::1 six\n10.1.1.4 last"));

    ASSERT_EQ(dns.name_servers.size(), 10U);
    EXPECT_EQ(dotted(dns.name_servers.front().sin_addr), "10.0.0.1");
    EXPECT_EQ(shown(resolver_instant_go(dns, "pbx", 0s)), "10.1.1.2");
    EXPECT_EQ(shown(resolver_lookup(dns, "last")), "10.1.1.4");
    for (const char* name : {"old", "second", "six"})
        EXPECT_EQ(shown(resolver_lookup(dns, name)), "nothing") << name;
}

TEST_F(resolving, follows_an_alias_through_a_real_name_server) {
    const support::dnsmasq server;
    start("nameserver 127.0.0.99\nnameserver 127.0.0.53\n");

    ask("alias.example.test");
    EXPECT_TRUE(support::eventually([&] { return turn(), !results.empty(); }));
    EXPECT_THAT(results, ElementsAre("127.0.0.1"));
    EXPECT_EQ(shown(resolver_lookup(dns, "alias.example.test")), "127.0.0.1");

    EXPECT_EQ(shown(resolver_instant_go(dns, "sip2.example.test.", 20s)), "127.0.0.2");
    EXPECT_EQ(shown(resolver_instant_go(dns, "unknown.example.test", 1s)), "nothing");
}

TEST_F(resolving_by_script, takes_only_the_answer_to_its_own_question) {
    ask("pbx.test");
    ask("pbx.test");
    const std::string query = next_query();
    EXPECT_EQ(query.substr(2), "\1\0\0\1\0\0\0\0\0\0\3pbx\4test\0\0\1\0\1"s);
    const std::string genuine = answer_to(query);

    deliver(support::udp_peer(53, "127.0.0.54"), genuine);
    deliver(support::udp_peer(54, "127.0.0.53"), genuine);
    for (size_t size = 0; size < genuine.size(); ++size)
        deliver(server, genuine.substr(0, size));
    deliver(server, platform::replace_all(genuine, "pbx", "xyz"));
    deliver(server,
            genuine.substr(0, query.size()) + "\xc0\x0c\0\5\0\1\0\0\0\x3c\0\2\xc0\x10"s); // a bare CNAME
    for (wait_item& wait : dns.waits)
        wait.query_id = byte_reader(query).u16();
    deliver(server, static_cast<char>(~genuine[0]) + genuine.substr(1));
    EXPECT_THAT(results, IsEmpty());

    deliver(server, genuine);
    EXPECT_THAT(results, ElementsAre("192.0.2.7", "192.0.2.7"));
}

TEST_F(resolving_by_script, a_blocking_look_up_waits_past_forged_answers) {
    std::jthread name_server([&] {
        const std::string genuine = answer_to(server.receive(usual_patience).value());
        const std::string forged = genuine.substr(0, genuine.size() - 1) + "\x42";
        support::udp_peer(53, "127.0.0.54").send(server.sender(), forged);
        server.reply(static_cast<char>(~forged[0]) + forged.substr(1));
        server.reply(platform::replace_all(forged, "pbx", "xyz"));
        server.reply(genuine);
    });
    EXPECT_EQ(shown(resolver_instant_go(dns, "pbx.test", 20s)), "192.0.2.7");
    EXPECT_EQ(shown(resolver_lookup(dns, "pbx.test")), "192.0.2.7");
}

TEST_F(resolving_by_script, tells_the_loop_when_a_wait_or_an_answer_expires) {
    EXPECT_EQ(resolver_get_timeout(dns), -1);
    ask("pbx.test");
    ask("no..name");
    EXPECT_EQ(resolver_get_timeout(dns), 0);
    deliver(server, answer_to(next_query()));
    EXPECT_EQ(resolver_get_timeout(dns), 60'000);

    clock.advance(61s);
    turn();
    EXPECT_THAT(results, ElementsAre("192.0.2.7", "nothing"));
    EXPECT_EQ(resolver_get_timeout(dns), 3'539'000);
    EXPECT_FALSE(server.receive());

    clock.advance(3540s);
    turn();
    EXPECT_EQ(shown(resolver_lookup(dns, "pbx.test")), "nothing");
}

TEST_F(resolving_by_script, a_look_up_of_less_patience_gives_up_first) {
    ask("slow.test");
    resolver_go(
        dns, "hasty.test",
        [this](std::optional<in_addr> address) { results.push_back("hasty " + shown(address)); }, 5s);
    next_query();
    EXPECT_EQ(resolver_get_timeout(dns), 5'000);

    clock.advance(6s);
    turn();
    EXPECT_THAT(results, ElementsAre("hasty nothing"));
    EXPECT_EQ(resolver_get_timeout(dns), 54'000);
    clock.advance(55s);
    turn();
    EXPECT_THAT(results, ElementsAre("hasty nothing", "nothing"));
}

TEST_F(resolving_by_script, parks_a_datagram_until_its_host_is_known_however_many_came_before) {
    const ksock_callbacks keep_queue{[](ksock&) {}, [](ksock&) {}, [](ksock&) {}};
    ksock& sip =
        ksock_register(sockets, platform::unique_fd(socket(AF_INET, SOCK_DGRAM, 0)), keep_queue, dns);
    for (int i = 0; i < 500; ++i) {
        ksock_dns_sendto(dns, sip.fd.get(), "to a stranger", {platform::format("h%d.test", i), 5060});
        const std::string query = next_query();
        if (i % 2 == 0)
            deliver(server, answer_to(query));
    }
    EXPECT_LE(dns.waits.size(), resolver_max_waits);
    EXPECT_EQ(dns.cache.size(), resolver_max_answers);
    klist_destroy(sip.send_queue);

    ksock_dns_sendto(dns, sip.fd.get(), "parked", {"pbx.test", 5070});
    EXPECT_TRUE(sip.send_queue.empty());
    deliver(server, answer_to(next_query()));
    ksock_dns_sendto(dns, sip.fd.get(), "cached", {"pbx.test", 5070});
    clock.advance(61s);
    turn();

    ASSERT_EQ(sip.send_queue.size(), 2U);
    const send_buf& first = *klist_first(sip.send_queue);
    EXPECT_EQ(first.data, "parked");
    EXPECT_TRUE(reinterpret_cast<const sockaddr_in&>(first.address) == support::ipv4("192.0.2.7", 5070));
}

} // namespace
} // namespace quorin
