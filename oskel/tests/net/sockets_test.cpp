/*
 * Checks the socket helpers, from address text and descriptor passing to the choice of interface
 * and local address. The opening calls take a descriptor by reference: an empty one receives a new
 * socket, a filled one is used as it is. The later tests wire a host to two peers, each in its own
 * network namespace. A socket stays in the namespace where it was opened, so the node that was
 * entered last matters when a socket is made, not when it is used.
 */
#include "net/sockets.h"

#include <fcntl.h>
#include <poll.h>

#include <filesystem>

#include <gmock/gmock.h>

#include "net/ctl_msg.h"
#include "net/interfaces.h"
#include "network_node.h"
#include "platform/unix_socket.h"
#include "runtime/sock_aton.h"
#include "support/scratch.h"

namespace oskel {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using support::ipv4;

// A port shows up in the text only if the address has one, so one string checks both.
std::string text_of(const std::optional<sockaddr_in>& address) {
    return address ? *sock_ntop_host(*address) : "none";
}

// Reading the folder opens a descriptor that is counted too, so only the difference between two
// calls means anything.
auto open_descriptors() { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); }

TEST(sock_aton, takes_a_dotted_address_with_an_optional_port) {
    // 010 is read as ten, not as octal 8. 4294967297 is 2^32 + 1 and would wrap to a valid 1 in 32
    // bits. Text after the last number is ignored, but a colon must be followed by a port, and
    // only one leading blank is taken.
    const std::pair<const char*, const char*> cases[] = {
        {" 10.0.0.255:5060", "10.0.0.255:5060"},
        {"1.2.3.010", "1.2.3.10"},
        {"1.2.3.4abc", "1.2.3.4"},
        {"1.2.3.4:65535x", "1.2.3.4:65535"},
        {"1.2.3", "none"},
        {"1.2..4", "none"},
        {"1.2.3.256", "none"},
        {"1.2.3.4294967297", "none"},
        {"1.2.3.4:65536", "none"},
        {"1.2.3.4:", "none"},
        {"1.2.3.-4", "none"},
        {"  1.2.3.4", "none"},
        {"", "none"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text_of(sock_aton(text)), expected) << text;
}

TEST(sockaddr, only_whole_ipv4_addresses_are_valid) {
    sock_address group = ipv4("239.255.255.255", 1), copy, local = *platform::unix_address("/tmp/x");
    EXPECT_TRUE(is_valid_addr(group, 16));
    EXPECT_FALSE(is_valid_addr(group, 8) || is_valid_addr(local) || sock_ntop_host(local));
    EXPECT_EQ(is_multicast_addr(group), true);
    EXPECT_EQ(is_multicast_addr(ipv4("240.0.0.0", 1)), false);
    EXPECT_EQ(is_multicast_addr(local), std::nullopt);
    EXPECT_EQ(setsockport(local, 1), -1);

    // Copies fail with 0 for an address that is not IPv4, and when the room is 15 bytes for an
    // address of 16.
    EXPECT_FALSE(sockcpy(copy, local) || sockncpy(copy, 15, group, 16));
    EXPECT_EQ(sockcpy(copy, group), 16u);
    EXPECT_EQ(sockcmp(copy, group), 0);
    EXPECT_EQ(setsockport(copy, 5060), 5060);
    // The addresses are still equal, so the port decides: 5060 against 1.
    EXPECT_GT(sockcmp(copy, group), 0);
    EXPECT_EQ(sockcmp(copy, local), -1);
}

TEST(sockets, a_failure_closes_only_a_socket_that_the_call_opened) {
    const support::private_network network;
    const support::scratch_folder folder;
    unique_fd none, own(socket(AF_UNIX, SOCK_STREAM, 0));
    // Counted while `own` is open, so closing it by mistake would show up as well as a leak.
    const auto before = open_descriptors();

    EXPECT_FALSE(unix_connect(none, folder.path("/nobody")) || unix_connect(own, folder.path("/nobody")));
    // A Unix address holds 108 bytes with the closing zero, so this path is too long.
    EXPECT_FALSE(unix_listen(none, folder.path("/" + std::string(108, 'x'))));
    EXPECT_FALSE(tcp_connect(none, ipv4("127.0.0.1", 80)) || tcp_bind(none, ipv4("192.0.2.1", 80)));
    EXPECT_FALSE(udp_bind(none, *platform::unix_address("/tmp/x")));
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_TRUE(own && !none);
}

TEST(sockets, unix_listeners_replace_a_stale_file_and_messages_carry_descriptors) {
    const support::scratch_folder folder;
    folder.write("/socket", "stale");
    unique_fd datagrams, listener, client;
    // The datagram socket replaces the plain file, and the listener then replaces the datagram
    // socket's file. The first socket remains open without its name and serves as a descriptor to
    // send.
    ASSERT_TRUE(unix_datagram_listen(datagrams, folder.path("/socket")));
    ASSERT_TRUE(unix_listen(listener, folder.path("/socket")) &&
                unix_connect(client, folder.path("/socket")));
    const unique_fd server(accept(listener.get(), nullptr, nullptr));

    // The length is given because the data contains a zero byte, where a plain literal would end.
    ctl_msg sent{"hello", {}, std::string("da\0ta", 5)}, received;
    sent.descriptors.push_back(std::move(datagrams));
    sent.descriptors.push_back(std::move(listener));
    const auto before = open_descriptors();
    // 11 is 5 for the text, 1 between text and data, and 5 for the data. The receiver reports the
    // full 11 although it keeps only 4 bytes of data.
    EXPECT_EQ(send_ctlmsg(client.get(), sent), 11u);
    EXPECT_EQ(recv_ctlmsg(server.get(), received, 1, 4), 11u);
    EXPECT_THAT(received, FieldsAre("hello", SizeIs(1), std::string("da\0t", 4)));
    // The link of a socket names its inode, so equal links mean the same socket behind two
    // descriptor numbers.
    EXPECT_TRUE(
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(received.descriptors.at(0).get())) ==
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(sent.descriptors[0].get())));
    // Two descriptors were sent but only one was wanted. The surplus one must not stay open in the
    // receiver, and the sender still has both of its own.
    EXPECT_EQ(open_descriptors(), before + 1);

    EXPECT_EQ(send_ctlmsg(client.get(), {"bare", {}, ""}), 5u);
    EXPECT_EQ(recv_ctlmsg(server.get(), received, 0, 9), 5u);
    EXPECT_THAT(received, FieldsAre("bare", IsEmpty(), ""));
}

TEST(sockets, tcp_and_udp_connect_and_report_their_events) {
    const support::private_network network;
    sockaddr_in address = ipv4("0.0.0.0", 80);
    // Only the address is filled in; port 80 has to survive.
    ASSERT_TRUE(gethostaddr("localhost", address));
    EXPECT_EQ(text_of(address), "127.0.0.1:80");

    unique_fd listener, stream, datagrams;
    ASSERT_TRUE(tcp_listen(listener, address));
    EXPECT_EQ(wait_socket(listener.get(), POLLIN, 0ms), 0);
    ASSERT_TRUE(tcp_connect(stream, address) && udp_connect(datagrams, address));
    EXPECT_EQ(wait_socket(listener.get(), POLLIN, 20s), POLLIN);

    // Only TCP listens on port 80, so the datagram is refused. The error reaches the connected
    // socket as POLLERR although only POLLIN was asked for.
    send(datagrams.get(), "x", 1, 0);
    EXPECT_EQ(wait_socket(datagrams.get(), POLLIN, 20s), POLLERR);
    EXPECT_EQ(getsockerr(datagrams.get()), ECONNREFUSED);
}

TEST(interfaces, the_match_with_a_destination_is_scored) {
    const std::tuple<const char*, const char*, int> cases[] = {
        {"192.168.1.2", "192.168.1.100", 5}, {"192.168.1.2", "192.168.1.200", 3},
        {"192.168.1.2", "192.168.7.2", 2},   {"192.168.1.2", "192.0.2.1", 1},
        {"192.0.3.1", "192.0.2.1", 4},       {"192.0.2.1", "10.0.2.1", 0},
    };
    for (const auto& [own, destination, score] : cases) {
        const ifi_info interface { "eth0", 0, ipv4(own, 0), {}, {}, ipv4("255.255.255.128", 0) };
        EXPECT_EQ(ifi_dest_match(interface, ipv4(destination, 0)), score) << own << " to " << destination;
        // An address that is not IPv4 gets -1, which keeps it apart from the lowest real score, 0.
        EXPECT_EQ(ifi_dest_match(interface, sock_address()), -1);
    }
}

// Builds a host with the networks "lan" and "wan" and a peer on each.
struct two_networks : Test {
    two_networks() {
        unsetenv("USE_INTERFACE"); // whatever a test before named
        host.serve(lan_peer, "lan", "192.168.1.2/24", "192.168.1.1/24");
        host.serve(wan_peer, "wan", "198.51.100.2/24", "198.51.100.1/24");
        host.run("ip address add 192.168.2.2/24 dev lan label lan:1;"
                 "ip link add name off type veth peer name off2; ip address add 10.9.9.9/8 dev off;"
                 "ip route add 172.16.0.0/12 via 192.168.1.1 metric 5; ip route add 172.16.0.0/12 via "
                 "198.51.100.1 metric 9;"
                 "ip route add 172.16.5.0/24 via 198.51.100.1 metric 20");
        EXPECT_TRUE(udp_bind(anywhere, ipv4("0.0.0.0", 4000)));
    }

    static std::string names(int fd, unsigned options) {
        std::string text;
        for (const ifi_info& interface : get_ifi_info(fd, options))
            text += interface.name + " ";
        return text;
    }

    fixture::network_node lan_peer, wan_peer, host;
    unique_fd anywhere;
};

TEST_F(two_networks, the_interface_list_follows_the_options_and_the_socket) {
    EXPECT_EQ(names(anywhere.get(), 0), "lan wan ");
    EXPECT_EQ(names(anywhere.get(), ifi_aliases | ifi_loopback), "lo lan lan:1 wan ");

    unique_fd on_wan;
    // Bound to one address, the socket limits the list to the interface that has it.
    ASSERT_TRUE(udp_bind(on_wan, ipv4("198.51.100.2", 0)));
    internal::CaptureStdout();
    for (const ifi_info& interface :
         get_ifi_info(on_wan.get(), ifi_broadcast | ifi_destination | ifi_netmask))
        print_ifi_info(interface);
    EXPECT_EQ(internal::GetCapturedStdout(),
              "wan: <UP BCAST MCAST >\n\tIP addr: 198.51.100.2\n"
              "\tBroadcast addr: 198.51.100.255\n\tSubnet mask: 255.255.255.0\n");
    EXPECT_THAT(getsockport(*getsockifaddr(on_wan.get(), {})), Ge(5000));

    // A hundred more addresses must all be listed, in order, so the list cannot rest on a buffer
    // of fixed size.
    host.run(
        "for n in $(seq 100); do echo address add 10.1.0.$n/32 dev wan label wan:$n; done | ip -batch -");
    EXPECT_THAT(names(anywhere.get(), ifi_aliases), EndsWith("wan:99 wan:100 "));
}

TEST_F(two_networks, the_local_address_is_that_of_the_best_route_unless_an_interface_is_named) {
    const auto towards = [&](const sock_address& to) { return text_of(getsockifaddr(anywhere.get(), to)); };
    EXPECT_EQ(towards(ipv4("172.16.4.1", 0)), "192.168.1.2");
    EXPECT_EQ(towards(ipv4("172.16.5.1", 0)), "198.51.100.2");
    EXPECT_EQ(towards(ipv4("203.0.113.1", 0)), "none");
    host.run("ip route add default via 198.51.100.1");
    EXPECT_EQ(towards({}), "198.51.100.2");

    setenv("USE_INTERFACE", "lan", 1);
    // The named interface beats the default route through wan, and this time the socket's own port
    // comes along.
    EXPECT_EQ(towards({}), "192.168.1.2:4000");
    setenv("USE_INTERFACE", "eth9", 1);
    // An unknown name is a failure; there is no falling back to the route.
    EXPECT_EQ(towards({}), "none");
}

TEST_F(two_networks, broadcasts_reach_every_network_and_a_group_is_joined) {
    lan_peer.enter();
    support::udp_peer on_lan(5000, "0.0.0.0");
    wan_peer.enter();
    support::udp_peer on_wan(5000, "0.0.0.0");
    // The process is on wan_peer now, but the socket belongs to the host and sends from there into
    // both networks.
    EXPECT_TRUE(broadcast(anywhere.get(), "hello", 0, 5000));
    EXPECT_EQ(on_lan.receive(20s), "hello");
    EXPECT_EQ(on_wan.receive(20s), "hello");

    lan_peer.run("ip route add 224.0.0.0/4 dev uplink");
    // The join follows the route to the group, so the host needs one through lan. This run also
    // puts the process back on the host before the member socket is opened.
    host.run("ip route add 224.0.0.0/4 dev lan");
    unique_fd member;
    ASSERT_TRUE(udp_bind(member, ipv4("239.1.2.3", 6000)));
    on_lan.send(ipv4("239.1.2.3", 6000), "group");
    EXPECT_EQ(wait_socket(member.get(), POLLIN, 20s), POLLIN);
}

} // namespace
} // namespace oskel
