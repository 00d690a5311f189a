// Real servers as a test's counterparts, set up by the files in tests/peers/.
//
// They use fixed ports, so a private_network comes first. A constructor returns once the server answers its
// own protocol, and throws when it never does.
#pragma once

#include <optional>

#include "support/child.h"
#include "support/scratch.h"

namespace support {

// Registrar and record-routing proxy. Takes any user with the one password.
class kamailio {
public:
    static constexpr uint16_t port = 5070;
    static constexpr const char* address = "127.0.0.1:5070";
    static constexpr const char* password = "secret";

    enum class challenge { plain, qop };

    // Where it sends to a client: to what its Via and Contact say, or to where its datagrams come from.
    enum class reach { as_told, through_nat };

    explicit kamailio(challenge kind = challenge::plain, reach clients = reach::as_told)
        : kind_(kind), clients_(clients) {
        start();
    }

    // It forgets every registration.
    void stop();
    void start();

private:
    challenge kind_;
    reach clients_;
    scratch_folder folder_;
    std::optional<child> process_;
};

// Name server for the A, CNAME and SRV records of tests/peers/dnsmasq.conf, on port 53.
struct dnsmasq {
    static constexpr const char* host = "127.0.0.53";

    dnsmasq();
    child process;
};

// STUN server on 127.0.0.1.
struct coturn {
    static constexpr uint16_t port = 3478;

    coturn();
    scratch_folder folder;
    child process;
};

// SOCKS5 relay on 127.0.0.1, without passwords.
struct dante {
    static constexpr uint16_t port = 1080;

    dante();
    scratch_folder folder;
    child process;
};

} // namespace support
