// A SOCKS5 server that says what the test wrote for it, and records what it is told.
#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "support/network.h"

namespace support {

// A client's handshake blocks, so a thread accepts its connections. Everything else is left to the test.
class scripted_relay {
public:
    static constexpr uint16_t datagram_port = 4000;

    // A granted request that names 0.0.0.0 and `datagram_port`.
    static constexpr std::string_view granted{"\5\0\0\1\0\0\0\0\x0f\xa0", 10};

    // Sends the script on every connection at once, for the client to read step by step.
    explicit scripted_relay(std::string script, const std::string& host = "127.0.0.1", uint16_t port = 1080);
    ~scripted_relay();

    size_t connections() const;

    // On the latest connection. `receive` waits for the whole size, and gives less when it does not come.
    std::string receive(size_t size) const;
    void send(std::string_view bytes) const;
    void hang_up();

    udp_peer datagrams;

private:
    int connection() const;
    void serve(const std::string& script);

    platform::unique_fd listener_;
    mutable std::mutex mutex_;
    std::vector<platform::unique_fd> connections_;
    std::thread thread_;
};

} // namespace support
