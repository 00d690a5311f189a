#include "app/phone_start.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "line/ui_link.h"
#include "model/app.h"
#include "platform/text.h"
#include "sip/transport.h"

namespace quorin {
namespace {

using platform::as_sockaddr;
using platform::unique_fd;

constexpr seconds lookup_patience{10};
constexpr int signalling_priority = 6;

unique_fd open_udp_socket() {
    unique_fd fd(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd)
        setsockopt(fd.get(), SOL_SOCKET, SO_PRIORITY, &signalling_priority, sizeof signalling_priority);
    else
        LOG("\n\tsocket create error:%s\n", strerror(errno));
    return fd;
}

// Connecting a UDP socket sends nothing, but makes the system choose the route.
std::optional<in_addr> address_towards(const sockaddr_in& server) {
    const unique_fd probe = open_udp_socket();
    if (!probe)
        return std::nullopt;
    if (connect(probe.get(), as_sockaddr(server), sizeof server) != 0) {
        LOG("\n\tconnect error:%s\n", strerror(errno));
        return std::nullopt;
    }
    sockaddr_in local{};
    if (socklen_t length = sizeof local; getsockname(probe.get(), as_sockaddr(local), &length) != 0) {
        LOG("\n\tget sock error:%s\n", strerror(errno));
        return std::nullopt;
    }
    return local.sin_addr;
}

unique_fd open_sip_socket(const phone& ph) {
    unique_fd fd = open_udp_socket();
    LOG("\n\t%s:%d\n", dotted(ph.local_addr.sin_addr).c_str(), ph.local_port);
    if (fd && bind(fd.get(), as_sockaddr(ph.local_addr), sizeof ph.local_addr) != 0) {
        LOG("\n\tsocket bind error:%s\n", strerror(errno));
        fd.reset();
    }
    return fd;
}

// The tunnel's socket, under a descriptor of its own for the registry to own. Others reach us at the relay.
unique_fd share_relay_socket(phone& ph, relay& tunnel) {
    ph.local_addr = relay_getsockname(tunnel).value_or(ph.local_addr);
    ph.local_port = ntohs(ph.local_addr.sin_port);
    ph.client = platform::format("%s:%d", dotted(ph.local_addr.sin_addr).c_str(), ph.local_port);
    return unique_fd(fcntl(relay_socket_no(tunnel), F_DUPFD_CLOEXEC, 0));
}

} // namespace

address_result phone_set_addr(phone& ph) {
    if (ph.outbound_proxy.empty() && !phone_has_server(ph)) {
        LOG("\t\tno proxy or server set\n");
        return address_result::no_server;
    }
    const std::string target = ph.outbound_proxy.empty() ? phone_first_server(ph) : ph.outbound_proxy;
    LOG("\n\tserver: %s\n", target.c_str());
    const host_port server = split_host_port(target, default_sip_port);
    const auto address = resolver_instant_go(app_of(ph).resolver, server.host, lookup_patience);
    if (!address) {
        LOG("\n\tget server domain %s error!\n", server.host.c_str());
        return address_result::try_again;
    }
    ph.server_addr = make_sockaddr_in(*address, server.port);
    const auto local = address_towards(ph.server_addr);
    if (!local)
        return address_result::try_again;

    if (!ph.portfwd_enabled)
        ph.client = platform::format("%s:%d", dotted(*local).c_str(), ph.local_port);
    ph.local_addr = make_sockaddr_in(*local, ph.local_port);
    return address_result::found;
}

bool phone_create_socket(phone& ph) {
    unique_fd fd = ph.relay ? share_relay_socket(ph, *ph.relay) : open_sip_socket(ph);
    if (!fd)
        return false;
    if (gi_tos != 0)
        setsockopt(fd.get(), IPPROTO_IP, IP_TOS, &gi_tos, sizeof gi_tos);
    ph.sip_fd = fd.get();
    ksock_register(app_of(ph).sockets, std::move(fd), {transport_send, transport_recv, transport_error}, ph);
    for (group& grp : ph.groups)
        group_connect_ui(grp);
    return true;
}

} // namespace quorin
