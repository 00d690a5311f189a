#include "net/gateway.h"

#include <poll.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "net/icmp.h"
#include "net/sockets.h"
#include "platform/syscfg.h"
#include "platform/text.h"
#include "runtime/log.h"
#include "runtime/sock_aton.h"

namespace oskel {
namespace {

using platform::milliseconds;
using bytes = std::span<const uint8_t>;

constexpr std::string_view built_in_echo_server = "127.0.0.1";
constexpr std::string_view default_echo_port = ":54210";
constexpr std::string_view echo_question = "ECHOGWADDRRQ";
constexpr std::string_view echo_answer = "ECHOGWADDRRP";
constexpr int echo_attempts = 8;
constexpr milliseconds echo_patience{250};
constexpr platform::seconds echo_lifetime{61};

constexpr int last_hop = 8;
constexpr int trace_tries = 3;
constexpr int default_trace_timeout = 3000;
constexpr uint16_t first_probe_port = 20000;
constexpr uint16_t probe_source_flag = 0x8000;
constexpr size_t max_packet_size = 512;

struct learned_address {
    sockaddr_in address;
    platform::instant time;
};

std::optional<learned_address> outside_address;
uint16_t echo_sequence = 0;

bool send_to(int fd, bytes data, const sock_address& to) {
    return sendto(fd, data.data(), data.size(), 0, &to.any, socklen(to)) >= 0;
}

// Reads datagrams until `examine`(datagram, sender) gives an address. Others do not prolong the wait.
template <typename Examine>
trace_error await_address(int fd, milliseconds patience, sockaddr_in& found, Examine examine) {
    const platform::instant deadline = platform::now() + patience;
    do {
        const int ready = wait_socket(fd, POLLIN, milliseconds(platform::timeout_until(deadline)));
        if (ready <= 0)
            return ready == 0 ? trace_error::no_answer : trace_error::receive;

        std::array<uint8_t, max_packet_size> packet{};
        sock_address sender;
        socklen_t length = sizeof sender;
        const ssize_t size = recvfrom(fd, packet.data(), packet.size(), MSG_DONTWAIT, &sender.any, &length);
        if (size < 0 && errno != EAGAIN)
            return trace_error::receive;
        if (size < 0)
            continue; // announced, but dropped for its checksum
        if (const auto address = examine(bytes(packet).first(static_cast<size_t>(size)), sender.ipv4)) {
            found = *address;
            return trace_error::none;
        }
    } while (platform::now() < deadline);
    return trace_error::no_answer;
}

std::optional<sockaddr_in> echo_server() {
    const char* named = getenv("ECHOSVR_ADDR");
    if (!named)
        named = getenv("GKADDR");
    std::string text =
        named ? named
              : platform::getsyscfg("ECHOSVR_DEFAULT_ADDR").value_or(std::string(built_in_echo_server));
    if (text.find(':') == std::string::npos)
        text += default_echo_port;

    const auto server = sock_aton(text);
    if (server)
        dlog(0, "Echo addr: %s\n", text.c_str());
    else
        dlog(0, "echo server address is not correct.");
    return server;
}

std::optional<sockaddr_in> echoed_address(bytes datagram) {
    in_addr_t host = 0;
    in_port_t port = 0;
    if (!platform::text_of(datagram).starts_with(echo_answer) ||
        datagram.size() < echo_answer.size() + sizeof host + sizeof port)
        return std::nullopt;
    memcpy(&host, &datagram[echo_answer.size()], sizeof host);
    memcpy(&port, &datagram[echo_answer.size() + sizeof host], sizeof port);
    return ipv4_address(host, port);
}

std::optional<sockaddr_in> ask_echo_server(const sockaddr_in& server) {
    unique_fd fd;
    if (!udp_bind(fd, ipv4_address(INADDR_ANY)))
        return std::nullopt;
    const auto from_server = [&](bytes datagram, const sockaddr_in& sender) {
        return sockcmp(sender, server) == 0 ? echoed_address(datagram) : std::nullopt;
    };
    for (int attempt = 0; attempt < echo_attempts; ++attempt) {
        sockaddr_in found{};
        const trace_error result = send_to(fd.get(), platform::bytes_of(echo_question), server)
                                       ? await_address(fd.get(), echo_patience, found, from_server)
                                       : trace_error::probe_send;
        if (result == trace_error::none)
            return found;
        if (result != trace_error::no_answer) {
            logsyserr(0);
            break;
        }
        logfail(0);
    }
    return std::nullopt;
}

// Runs `try_once`(number, patience) until it has more to say than "no answer". The tries share the time left.
template <typename Try>
trace_error in_tries(milliseconds timeout, Try try_once) {
    const platform::instant deadline = platform::now() + timeout;
    trace_error result = trace_error::no_answer;
    for (int number = 0; number < trace_tries && result == trace_error::no_answer; ++number)
        result = try_once(number, milliseconds(platform::timeout_until(deadline) / (trace_tries - number)));
    return result;
}

unique_fd open_icmp_socket() { return unique_fd(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP)); }

int number_from_environment(const char* name, int otherwise) {
    const std::string_view text = platform::or_empty(getenv(name));
    return text.empty() ? otherwise : platform::to_int(text);
}

} // namespace

std::optional<sockaddr_in> echo_gateway_addr() {
    if (outside_address && platform::now() - outside_address->time < echo_lifetime)
        return outside_address->address;
    outside_address.reset();

    const auto server = echo_server();
    const auto address = server ? ask_echo_server(*server) : std::nullopt;
    if (address)
        outside_address = {*address, platform::now()};
    return address;
}

void forget_echo_gateway_addr() { outside_address.reset(); }

std::optional<sockaddr_in> trace_gateway_addr(const sock_address& destination) {
    if (!is_valid_addr(destination)) {
        logfail(0);
        return std::nullopt;
    }
    const int hop = std::min(number_from_environment("GATE_METRIC", 0), last_hop) + 1;
    const milliseconds timeout(number_from_environment("GATE_TIMEOUT", default_trace_timeout));
    sockaddr_in found{};
    if (const trace_error error = get_gate_addr(destination.ipv4, hop, timeout, found);
        error != trace_error::none) {
        dlog(0, "failed: %d", static_cast<int>(error));
        return std::nullopt;
    }
    dlog(0, "%s", sock_ntop_host(found).value_or("").c_str());
    return found;
}

std::optional<sockaddr_in> detect_gateway_addr(const sock_address& destination) {
    const auto echoed = echo_gateway_addr();
    return echoed ? echoed : trace_gateway_addr(destination);
}

trace_error get_gate_addr(const sockaddr_in& destination, int hop, milliseconds timeout, sockaddr_in& found) {
    sockaddr_in router{};
    trace_error result = trace_error::no_answer;
    for (int probed = hop; probed <= last_hop && result == trace_error::no_answer; ++probed)
        result = get_outside_addr(destination, probed, timeout, router);
    return result == trace_error::none ? get_gate_addr_ex(router, hop, timeout, found) : result;
}

trace_error get_outside_addr(const sockaddr_in& destination, int hop, milliseconds timeout,
                             sockaddr_in& found) {
    const auto source_port = static_cast<uint16_t>(getpid() | probe_source_flag);
    const sock_address source = ipv4_address(INADDR_ANY, htons(source_port));
    const unique_fd probes(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!probes)
        return trace_error::socket;
    if (bind(probes.get(), &source.any, socklen(source)) != 0)
        return trace_error::bind;
    if (hop < 0 || !set_socket_option(probes.get(), IPPROTO_IP, IP_TTL, hop + 1))
        return trace_error::ttl_option;
    const unique_fd answers = open_icmp_socket();
    if (!answers)
        return trace_error::raw_socket;

    return in_tries(timeout, [&](int32_t number, milliseconds patience) {
        const auto port = static_cast<uint16_t>(first_probe_port + number);
        const auto probe = std::bit_cast<std::array<uint8_t, sizeof number>>(number);
        if (!send_to(probes.get(), probe, ipv4_address(destination.sin_addr.s_addr, htons(port))))
            return trace_error::probe_send;
        return await_address(answers.get(), patience, found, [&](bytes packet, const sockaddr_in& sender) {
            return answers_probe(packet, source_port, port) ? std::optional(sender) : std::nullopt;
        });
    });
}

trace_error get_gate_addr_ex(const sockaddr_in& router, int hop_index, milliseconds timeout,
                             sockaddr_in& found) {
    const unique_fd fd = open_icmp_socket();
    if (!fd)
        return trace_error::raw_socket;
    if (!set_socket_option(fd.get(), IPPROTO_IP, IP_OPTIONS, record_route_options()))
        return trace_error::ip_options;

    const auto identifier = static_cast<uint16_t>(getpid());
    const auto from_router = [&](bytes packet, const sockaddr_in& sender) {
        const auto address = recorded_address(packet, identifier, static_cast<size_t>(hop_index));
        const bool counts = address && sender.sin_addr.s_addr == router.sin_addr.s_addr;
        return counts ? std::optional(ipv4_address(address->s_addr)) : std::nullopt;
    };
    return in_tries(timeout, [&](int, milliseconds patience) {
        if (!send_to(fd.get(), make_echo_request(identifier, echo_sequence++), router))
            return trace_error::echo_send;
        return await_address(fd.get(), patience, found, from_router);
    });
}

} // namespace oskel
