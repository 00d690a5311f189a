// A name server's answer: to the parsers, and with the right ID to a resolver that waits for "pbx.test".
#include "harness/target.h"
#include "net/dns.h"
#include "net/resolver.h"
#include "net/srv.h"
#include "platform/text.h"
#include "support/child.h"
#include "support/network.h"

namespace fuzz {
namespace {

using namespace quorin;

constexpr size_t id_size = 2;

struct name_server {
    name_server() { root.write("/resolv.conf", "nameserver 127.0.0.1\n"); }

    support::scratch_folder root;
    support::udp_peer socket{dns_port};
};

void answer_a_resolver(std::string_view answer) {
    name_server& server = lasting<name_server>();
    const int patience = static_cast<int>(milliseconds(support::usual_patience).count());
    ksock_registry sockets;
    resolver dns(nullptr, sockets);
    resolver_start(dns, server.root.path("/resolv.conf"), std::nullopt);
    resolver_go(dns, "pbx.test", [](std::optional<in_addr>) {});
    resolver_run(dns);
    ksock_run(sockets, patience);

    const std::string query = server.socket.receive(support::usual_patience).value();
    server.socket.reply(query.substr(0, id_size).append(platform::tail(answer, id_size)));
    ksock_run(sockets, patience);
}

} // namespace

void run(std::string_view input) {
    dns_parse_answer(input);
    dns_build_query(std::string(input)); // a stranger's Via chooses the name
    answer_a_resolver(input);

    SRV_RECORD.clear();
    srv_parse_answer(input);
    reorder_record();
    get_primary_server();
    get_secondary_server();
}

} // namespace fuzz
