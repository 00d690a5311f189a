// The command line. Its switches go straight into the option globals; its texts go into a record.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace quorin {

constexpr int max_bindings = 4;

struct cmd_config {
    using text = std::optional<std::string>; // nothing when the option is absent

    struct binding {
        text number;       // -u, --u1 to --u4
        text display_name; // -n, --n1 to --n4
        text login;        // -l, --l1 to --l4
        text password;     // -p, --p1 to --p4
    };

    text server;      // -s
    text domain;      // --domain
    text proxy;       // --proxy
    text stun_server; // -x
    std::array<binding, max_bindings> bindings;
    text ui;                // --ui: a path, or a pattern with "%d"
    text mg;                // --mg: the same
    text portfwd;           // --portfwd
    text local_port;        // --lport
    text forward_number;    // -f
    text forward_type;      // -t
    text expires;           // -e
    text subscribe_expires; // --subscribe-expiry
    text outbound_proxy;    // --obdproxy
    text mwi;               // --mwi
    text user_agent;        // --agent

    text relay_server; // --relay-server: hosts with optional ports, separated by commas
    int relay_port = 0;
    text relay_user;
    text relay_passwd;
    bool relay_encrypt = false;
};

// An unknown option, and one without its argument, is skipped.
cmd_config parse_cmd(int argc, char** argv);

} // namespace quorin
