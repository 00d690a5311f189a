// SIPp as the far party: one of its own scenarios, or one of tests/peers/sipp/. It echoes the RTP that
// reaches the port in its SDP. A private_network comes first.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "support/child.h"
#include "support/scratch.h"

namespace support {

class sipp {
public:
    static constexpr uint16_t port = 5090;       // of its SIP
    static constexpr uint16_t media_port = 7000; // of its RTP
    static constexpr const char* user = "sipp";  // as it registers with the test's kamailio

    struct options {
        std::string scenario;     // "uac" or "uas" built in, else a file of tests/peers/sipp/
        std::string target = {};  // host:port of its first request, when it sends one
        std::string service = {}; // the user that it calls
        int calls = 1;            // after these it ends
        int seconds = 60;         // or after this time, failing
        bool registers = false;   // as `user`, with the test's kamailio, before it starts
        std::vector<std::pair<std::string, std::string>> keys = {}; // values of the scenario's [keywords]
        int tone = 0; // in Hz: its rtp_stream plays the tone from "tone.ulaw", and it echoes nothing
    };

    // Returns once it listens.
    explicit sipp(const options& how);

    // Shows its trace when the test has failed.
    ~sipp();
    sipp(const sipp&) = delete;

    // Waits for it to end by itself. Succeeds when it ran every call and each was successful; otherwise
    // tells what it counted and the last messages that it traced.
    [[nodiscard]] testing::AssertionResult succeeds();

private:
    void register_user() const;
    std::string report() const;

    options options_;
    scratch_folder folder_;
    std::optional<child> process_;
};

} // namespace support
