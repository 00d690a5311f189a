// What a relay server says. The first step makes the tunnel, and its body is all that the server sends on the
// connection, from the handshake on.
//
//     @associate, @connect, @bind   the kind of tunnel; with an argument, the KUV method is offered
//     @datagram                     the body comes from the relay's UDP port, 4000
//     @keepalive, @read             the tunnel takes what is next on the connection
#include <thread>

#include "core/address.h"
#include "harness/target.h"
#include "net/relay.h"
#include "platform/files.h"
#include "platform/unix_socket.h"
#include "support/network.h"

namespace fuzz {
namespace {

using namespace quorin;
using platform::unique_fd;

constexpr uint16_t datagram_port = 4000;
const sockaddr_in server_address = support::ipv4("127.0.0.1", 1080);

unique_fd listening_socket() {
    unique_fd fd(socket(AF_INET, SOCK_STREAM, 0));
    if (bind(fd.get(), platform::as_sockaddr(server_address), sizeof server_address) != 0 ||
        listen(fd.get(), 1) != 0)
        throw std::runtime_error("cannot listen");
    return fd;
}

// The handshake blocks, so a thread serves it. The end of the stream spares the tunnel every time-out.
bool shake_hands(relay& tunnel, const step& first, unique_fd& connection) {
    static const unique_fd listener = listening_socket();
    const std::jthread server([&] {
        connection.reset(TEMP_FAILURE_RETRY(accept(listener.get(), nullptr, nullptr)));
        platform::write_all(connection.get(), first.body);
        shutdown(connection.get(), SHUT_WR);
    });
    relay_setopt(
        tunnel,
        {.server = server_address, .user = "user", .password = "secret", .encrypt = !first.argument.empty()});
    return first.verb == "connect" ? relay_connect(tunnel, server_address)
                                   : relay_bind(tunnel, support::ipv4("0.0.0.0", default_sip_port));
}

void perform(relay& tunnel, const step& next) {
    static const support::udp_peer datagrams(datagram_port);
    std::vector<char> buffer(64);
    if (next.verb == "datagram" && tunnel.type == SOCK_DGRAM) {
        datagrams.send(relay_getsockname(tunnel).value(), next.body);
        sockaddr_in source{};
        if (const auto size = relay_recvfrom(tunnel, buffer, MSG_DONTWAIT, &source))
            relay_sendto(tunnel, {buffer.data(), *size}, MSG_DONTWAIT, source);
    } else if (next.verb == "keepalive") {
        relay_keepalive(tunnel);
    } else if (next.verb == "read") {
        if (const auto size = relay_recv(tunnel, buffer, MSG_DONTWAIT))
            relay_send(tunnel, {buffer.data(), *size}, MSG_DONTWAIT);
    }
}

} // namespace

void run(std::string_view input) {
    const std::vector<step> steps = steps_of(input);
    if (steps.empty())
        return;
    relay tunnel =
        relay_socket(AF_INET, steps.front().verb == "associate" ? SOCK_DGRAM : SOCK_STREAM, 0).value();
    unique_fd connection;
    if (!shake_hands(tunnel, steps.front(), connection))
        return;
    for (const step& next : steps)
        perform(tunnel, next);
}

} // namespace fuzz
