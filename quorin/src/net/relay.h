// The relay tunnel: a handle like a socket whose traffic goes through a SOCKS5 server (RFC 1928). Beside the
// login of RFC 1929 it speaks the private KUV method, which also disguises the payload, and a private
// keepalive.
//
// An operation that fails leaves an errno value, or the server's reply code, in `last_error`.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/owners.h"

namespace quorin {

struct relay_options {
    platform::milliseconds timeout = platform::seconds(20); // of each step of the handshake; 0 for none
    int tag = 0;                                            // the owner's to use
    sockaddr_in server{};
    std::optional<std::string> user;
    std::optional<std::string> password; // never logged
    bool encrypt = false;                // offer the KUV method
    bool offer_no_login = false;         // a server may choose that method unasked; a strict one does not
};

enum relay_command : uint8_t { RELAY_CONNECT = 1, RELAY_BIND = 2, RELAY_UDP_ASSOCIATE = 3 };
enum relay_state { RELAY_NEW = 0, RELAY_UP = 4 };

struct relay {
    int type = 0; // SOCK_STREAM or SOCK_DGRAM
    platform::unique_fd data;
    platform::unique_fd control; // a stream handle has only its data socket
    std::string control_input;   // the start of a keepalive whose rest has not arrived
    relay_options options;

    relay_state state = RELAY_NEW;
    bool listening = false;
    int last_error = 0;
    int missed_keepalives = 0;
    sockaddr_in bound_address{};
    sockaddr_in relay_address{}; // where tunnelled datagrams go, and the only place that they may come from
    uint8_t payload_key = 0;     // XORed into every payload byte; 0 but for the KUV method
};

// Nothing for a family other than AF_INET, or when there is no socket to be had.
std::optional<relay> relay_socket(int family, int type, int protocol);

bool relay_setopt(relay& tunnel, const relay_options& options);

// The handshakes. They block the whole program.

// `local` is 0.0.0.0 or the server's address. For port 0 a datagram handle picks one.
bool relay_bind(relay& tunnel, sockaddr_in local);
bool relay_connect(relay& tunnel, const sockaddr_in& destination);
bool relay_do_cmd(relay& tunnel, relay_command command, const sockaddr_in& address);

// Datagram handles. Each transfer gives the bytes of payload.

std::optional<size_t> relay_sendto(relay& tunnel, std::string_view payload, int flags,
                                   const sockaddr_in& destination);

// A keepalive, and whatever does not come from the relay, is no datagram: EAGAIN.
std::optional<size_t> relay_recvfrom(relay& tunnel, std::span<char> buffer, int flags, sockaddr_in* source);

// Never blocks. False when the control connection is gone, a send fails, or six in a row went unanswered.
bool relay_keepalive(relay& tunnel);

// Stream handles; `relay_recv` serves both kinds.

bool relay_listen(relay& tunnel);
std::optional<size_t> relay_send(relay& tunnel, std::string_view data, int flags);
std::optional<size_t> relay_recv(relay& tunnel, std::span<char> buffer, int flags);

// The address under which the server makes us known.
std::optional<sockaddr_in> relay_getsockname(relay& tunnel);

inline int relay_get_last_error(const relay& tunnel) { return tunnel.last_error; }
inline relay_state relay_get_state(const relay& tunnel) { return tunnel.state; }
inline int relay_socket_no(const relay& tunnel) { return tunnel.data.get(); }
inline int relay_get_sock(const relay& tunnel) { return relay_socket_no(tunnel); }
inline void relay_set_sock(relay& tunnel, platform::unique_fd data) { tunnel.data = std::move(data); }

// Closes both sockets and keeps the handle.
void _relay_close(relay& tunnel);

// Ends the handle, as leaving its scope does.
inline void relay_close(relay tunnel) { _relay_close(tunnel); }

} // namespace quorin
