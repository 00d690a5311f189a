// Finding the telephone's outside address. Every operation here blocks until it has its answer or its time is
// up.
#pragma once

#include "net/sockaddr.h"
#include "platform/clock.h"

namespace oskel {

// The address and port that the echo server sees; an answer is kept for a minute. The server is ECHOSVR_ADDR
// or GKADDR of the environment, else the setting ECHOSVR_DEFAULT_ADDR, which is 127.0.0.1 when it is not set.
std::optional<sockaddr_in> echo_gateway_addr();

// Forgets the address that the echo server gave, so that the next call asks again.
void forget_echo_gateway_addr();

// The address by which a router passes packets on towards the destination: the first router, or the one that
// lies GATE_METRIC hops beyond it. Each step may take GATE_TIMEOUT milliseconds. Needs the right to raw
// sockets.
std::optional<sockaddr_in> trace_gateway_addr(const sock_address& destination);

// By echo, else by trace.
std::optional<sockaddr_in> detect_gateway_addr(const sock_address& destination);

enum class trace_error {
    none = 0,
    socket = 1,
    bind = 2,
    ttl_option = 3,
    probe_send = 4,
    raw_socket = 5,
    ip_options = 6,
    echo_send = 7,
    receive = 8,
    no_answer = 20,
};

// The steps of the trace. `found` is filled on success.

// Finds someone beyond router number `hop`, and then that router's address on the way there.
trace_error get_gate_addr(const sockaddr_in& destination, int hop, platform::milliseconds timeout,
                          sockaddr_in& found);

// Whoever answers a probe that lives for one hop more than `hop`.
trace_error get_outside_addr(const sockaddr_in& destination, int hop, platform::milliseconds timeout,
                             sockaddr_in& found);

// The address at that index of the route to `router`. Index 0 is the telephone's own.
trace_error get_gate_addr_ex(const sockaddr_in& router, int hop_index, platform::milliseconds timeout,
                             sockaddr_in& found);

} // namespace oskel
