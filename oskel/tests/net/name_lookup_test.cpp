/*
 * Checks host name lookup against a hosts file and a resolver configuration written under a
 * scratch root, with name servers in a private network. Each test writes its files first and then
 * looks names up through one helper, which turns the result into text.
 */
#include "net/name_lookup.h"

#include <arpa/inet.h>

#include <gmock/gmock.h>

#include "support/network.h"
#include "support/peers.h"
#include "support/scratch.h"

namespace oskel {
namespace {

using platform::milliseconds;

struct name_lookup : testing::Test {
    // The dotted address, or "none".
    static std::string looked_up(std::string_view name, milliseconds patience = platform::seconds(10)) {
        sockaddr_in address{};
        // The lookup may fill in only the address; a port that the caller has set must survive it.
        address.sin_port = htons(8080);
        if (!lookup_host(name, address, platform::now() + patience))
            return "none";
        EXPECT_EQ(ntohs(address.sin_port), 8080);
        std::array<char, INET_ADDRSTRLEN> text{};
        return inet_ntop(AF_INET, &address.sin_addr, text.data(), text.size());
    }

    support::private_network network;
    support::scratch_root root;
};

TEST_F(name_lookup, takes_a_dotted_address_then_the_hosts_file_then_the_name_servers) {
    // Names match in any case, the text after # is no name, and an address without names is
    // skipped. The entry for sip1 is found here, so the name server is not needed for it.
    root.write("/etc/hosts", "# the desk\n127.0.0.7 desk  Desk.Test\t# desk.example.test\n\n10.0.0.1\n"
                             "127.0.0.8 sip1.example.test\n");
    root.write("/etc/resolv.conf", std::string("nameserver ") + support::dnsmasq::host + "\n");
    const support::dnsmasq names;
    const std::pair<std::string, std::string> cases[] = {
        {"10.1.2.3", "10.1.2.3"},
        {"desk", "127.0.0.7"},
        {"DESK.test", "127.0.0.7"},
        {"sip1.example.test", "127.0.0.8"},
        {"sip2.example.test", "127.0.0.2"},
        {"alias.example.test", "127.0.0.1"},
        {"desk.example.test", "none"},
        {"10.0.0.1", "10.0.0.1"},
        {"", "none"},
    };
    for (const auto& [name, address] : cases)
        EXPECT_EQ(looked_up(name), address) << name;
}

TEST_F(name_lookup, gives_up_at_the_deadline_when_no_name_server_answers) {
    const support::udp_peer first(53, "127.0.0.54"), second(53, "127.0.0.55");
    root.write("/etc/resolv.conf", "nameserver 127.0.0.54\nnameserver 127.0.0.55\n");
    const platform::instant start = platform::now();
    // The 300 milliseconds cover both silent servers together; waiting that long for each would
    // take 600 and break the upper bound below.
    EXPECT_EQ(looked_up("pages.example.test", milliseconds(300)), "none");
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_GE(platform::now() - start, milliseconds(300));
    EXPECT_LT(platform::now() - start, milliseconds(600));
    EXPECT_TRUE(support::wait_readable(first.fd(), {})) << "it was asked";
}

} // namespace
} // namespace oskel
