// The datagrams that cross loopback, seen as a capture sees them: no socket of the test's own needs to stand
// between two peers to count what one sends the other. A private_network comes first.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/owners.h"

namespace support {

// Which datagrams count: those between these ports, and whose payload begins so ("INVITE ", "SIP/2.0 481").
struct datagrams {
    std::optional<uint16_t> from = {};
    std::optional<uint16_t> to = {};
    std::string_view beginning = {};
};

class capture {
public:
    // Sees everything that is sent from now on.
    capture();
    ~capture();
    capture(const capture&) = delete;

    // How many have crossed so far.
    size_t count(const datagrams& which) const;

    // Waits until a few more have crossed: a stream of voice, say.
    [[nodiscard]] testing::AssertionResult flows(const datagrams& which) const;

    // Lets what was on its way arrive, then sees that none crosses for a second.
    [[nodiscard]] testing::AssertionResult stays_quiet(const datagrams& which) const;

private:
    struct datagram {
        uint16_t from;
        uint16_t to;
        std::string head; // the first bytes of the payload
    };

    // A thread reads, so that no datagram is lost while the test waits for something else.
    void read();

    platform::unique_fd socket_;
    platform::unique_fd stop_;
    mutable std::mutex mutex_;
    std::vector<datagram> seen_;
    std::thread reader_;
};

} // namespace support
