// A network of the test's own, and the far end of a datagram exchange.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/owners.h"

namespace support {

// Moves this process, and the children that it starts from now on, into a new network namespace with only
// loopback up. Every port is free there, and nothing reaches the machine. Comes before any thread.
struct private_network {
    private_network();
};

// A default route through loopback, for peers that take a network without one for down.
void route_everything_to_loopback();

sockaddr_in ipv4(const std::string& host, uint16_t port);

// A connection to a port of 127.0.0.1; empty when nothing listens there.
platform::unique_fd tcp_connect(uint16_t port);

class udp_peer {
public:
    explicit udp_peer(uint16_t port = 0, const std::string& host = "127.0.0.1");

    int fd() const { return fd_.get(); }
    uint16_t port() const;

    void send(const sockaddr_in& to, std::string_view datagram) const;

    // To the sender of the datagram received last.
    void reply(std::string_view datagram) const { send(sender_, datagram); }

    // Waits in real time.
    std::optional<std::string> receive(platform::milliseconds patience = {});

    const sockaddr_in& sender() const { return sender_; }

private:
    platform::unique_fd fd_;
    sockaddr_in sender_{};
};

// Whether a socket is bound to the port of 127.0.0.1.
bool udp_port_is_open(uint16_t port);

// Waits in real time.
bool wait_readable(int fd, platform::milliseconds patience);

} // namespace support
