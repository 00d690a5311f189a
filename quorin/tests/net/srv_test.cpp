#include <gmock/gmock.h>

#include "hex.h"
#include "net/srv.h"
#include "support/network.h"
#include "support/peers.h"

namespace quorin {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;

std::vector<std::string> table() {
    std::vector<std::string> rows;
    rows.reserve(SRV_RECORD.size());
    for (const srv_record& entry : SRV_RECORD)
        rows.push_back(entry.name + " " + dotted(entry.address) + ":" + std::to_string(entry.port));
    return rows;
}

std::vector<std::string> targets_in(std::string_view answer) {
    SRV_RECORD.clear();
    srv_parse_answer(answer);
    reorder_record();
    return table();
}

// Three targets, a name server, and an address for the one target whose name another one begins.
const std::string answer = hex("0001 8180 0001 0003 0001 0001") + "\4_sip\4_udp\1x\0"s + hex("0021 0001") +
                           hex("c00c 0021 0001 0000003c 000b 0014 0000 13c5") + "\3sip\0"s +
                           hex("c00c 0021 0001 0000003c 000c 000a 0000 13c6") + "\4sip2\0"s +
                           hex("c00c 0021 0001 0000003c 000a 0014 0000 13c7") + "\1b" + hex("c016") +
                           hex("c016 0002 0001 0000003c 0002 c016") + "\4SIP2\0"s +
                           hex("0001 0001 0000003c 0004 c0000207");

TEST(srv, orders_the_targets_of_a_real_name_server) {
    const support::private_network network;
    const support::scratch_root root;
    const support::dnsmasq server;
    root.write("/etc/resolv.conf", "nameserver 127.0.0.53\n");

    for (int rotation = 0; rotation < 2; ++rotation) { // the server varies the order
        const srv_choice best = getsrvadr("example.test");
        EXPECT_TRUE(make_sockaddr_in(best.address, best.port) == support::ipv4("127.0.0.1", 5070));
        EXPECT_EQ(best.kind, 3);
        EXPECT_TRUE(get_primary_server().value() == support::ipv4("127.0.0.1", 5070));
        EXPECT_TRUE(get_secondary_server().value() == support::ipv4("127.0.0.2", 5071));
    }

    const srv_choice direct = getsrvaddress("example.test", "_sip._udp");
    EXPECT_TRUE(make_sockaddr_in(direct.address, direct.port) == support::ipv4("127.0.0.1", 5070));

    const srv_choice none = getsrvadr("unknown.test");
    EXPECT_TRUE(make_sockaddr_in(none.address, none.port) == support::ipv4("0.0.0.0", 5060));
    EXPECT_FALSE(get_primary_server());
}

TEST(srv, gives_an_address_only_to_the_target_of_just_that_name) {
    EXPECT_THAT(targets_in(answer),
                ElementsAre("sip2 192.0.2.7:5062", "sip 255.255.255.255:5061", "b.x 255.255.255.255:5063"));

    for (int i = 0; i < 20; ++i)
        add_srv_record(std::to_string(i), 5060, {}, 1);
    add_srv_record("SIP2", 5080, {}, 0);
    EXPECT_EQ(SRV_RECORD.size(), 16U);
    EXPECT_EQ(table()[0], "sip2 192.0.2.7:5080");
}

TEST(srv, survives_a_malformed_answer) {
    EXPECT_THAT(targets_in(platform::replace_all(answer, "\4SIP2", "\xc0\xffIP2")), IsEmpty());
    EXPECT_EQ(targets_in(answer.substr(0, answer.size() - 1)).at(0), "sip2 255.255.255.255:5062");
    for_each_mangled(answer, [](std::span<char> data) {
        EXPECT_LE(targets_in({data.data(), data.size()}).size(), 3U);
    });
}

TEST(srv, a_host_that_does_not_resolve_is_only_a_failure) {
    const support::private_network network;
    EXPECT_EQ(dotted(getaddress("192.0.2.7").value()), "192.0.2.7");
    EXPECT_EQ(dotted(getaddress("localhost").value()), "127.0.0.1");
    EXPECT_FALSE(getaddress("nowhere.invalid"));
    EXPECT_TRUE(is_ip("1.22.333.444"));
    for (const char* text : {"1.2.3", "1.2.3.", "1.2.3.4444", "1.2.3.4.5", "a.2.3.4"})
        EXPECT_FALSE(is_ip(text)) << text;
}

} // namespace
} // namespace quorin
