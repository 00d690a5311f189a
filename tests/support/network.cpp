/*
 * Puts the test process into a network namespace of its own and offers small socket helpers for
 * use inside it. The namespace must come first, since a socket belongs to the one in which it was
 * created. Failed system calls mostly become exceptions through require(); tcp_connect() and
 * receive() instead return something empty where a test may expect to get nothing.
 */
#include "support/network.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <net/route.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>

#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/unix_socket.h"

namespace support {
namespace {

using platform::as_sockaddr;

// Reads errno, so the call being checked must be the last one made before it.
void require(bool succeeded, const char* what) {
    if (!succeeded)
        throw std::system_error(errno, std::generic_category(), what);
}

// Lets an ordinary user make the network: as root of a new user namespace.
void become_namespace_root() {
    // Both ids are read before unshare(): in the new namespace they have no mapping yet and would
    // come back as the overflow id.
    const uid_t user = getuid();
    const gid_t group = getgid();
    require(unshare(CLONE_NEWUSER) == 0, "user namespace");
    // The kernel refuses an ordinary user's gid_map until setgroups is denied. Each temporary
    // stream is flushed at the end of its statement, which keeps this order.
    std::ofstream("/proc/self/setgroups") << "deny";
    // For user 1000 this writes "0 1000 1": id 0 inside is 1000 outside, for a range of one.
    std::ofstream("/proc/self/uid_map") << "0 " + std::to_string(user) + " 1";
    std::ofstream("/proc/self/gid_map") << "0 " + std::to_string(group) + " 1";
}

} // namespace

private_network::private_network() {
    // Succeeds directly for a privileged process; otherwise a user namespace has to grant the
    // right first.
    if (unshare(CLONE_NEWNET) != 0) {
        become_namespace_root();
        require(unshare(CLONE_NEWNET) == 0, "network namespace");
    }
    // Only a handle for the ioctl. Opened after unshare(), it reaches the new namespace's
    // loopback, which starts out down.
    const platform::unique_fd fd(socket(AF_INET, SOCK_DGRAM, 0));
    ifreq loopback{};
    strcpy(loopback.ifr_name, "lo");
    loopback.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
    require(ioctl(fd.get(), SIOCSIFFLAGS, &loopback) == 0, "loopback");
}

void route_everything_to_loopback() {
    const platform::unique_fd fd(socket(AF_INET, SOCK_DGRAM, 0));
    rtentry route{};
    for (sockaddr* address : {&route.rt_dst, &route.rt_genmask})
        address->sa_family = AF_INET;
    route.rt_flags = RTF_UP;
    char loopback[] = "lo";
    route.rt_dev = loopback;
    // A route that is there already is accepted, so the function may be called repeatedly.
    require(ioctl(fd.get(), SIOCADDRT, &route) == 0 || errno == EEXIST, "default route");
}

sockaddr_in ipv4(const std::string& host, uint16_t port) {
    return {.sin_family = AF_INET,
            .sin_port = htons(port),
            .sin_addr = {inet_addr(host.c_str())},
            .sin_zero = {}};
}

platform::unique_fd tcp_connect(uint16_t port) {
    platform::unique_fd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = ipv4("127.0.0.1", port);
    if (connect(fd.get(), as_sockaddr(address), sizeof address) != 0)
        fd.reset();
    return fd;
}

// With port 0 the kernel picks a free one, which port() then looks up.
udp_peer::udp_peer(uint16_t port, const std::string& host)
    : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    const sockaddr_in address = ipv4(host, port);
    require(bind(fd(), as_sockaddr(address), sizeof address) == 0, "bind");
}

uint16_t udp_peer::port() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd(), as_sockaddr(address), &length);
    return ntohs(address.sin_port);
}

void udp_peer::send(const sockaddr_in& to, std::string_view datagram) const {
    require(sendto(fd(), datagram.data(), datagram.size(), 0, as_sockaddr(to), sizeof to) >= 0, "sendto");
}

std::optional<std::string> udp_peer::receive(platform::milliseconds patience) {
    // Nothing in time gives nullopt, whereas a datagram without content gives an empty string.
    // Zero patience looks once.
    if (!wait_readable(fd(), patience))
        return std::nullopt;
    char datagram[65536];
    socklen_t length = sizeof sender_;
    // Overwrites sender_, so reply() goes to the latest sender and needs a datagram received
    // before it.
    const ssize_t size = recvfrom(fd(), datagram, sizeof datagram, 0, as_sockaddr(sender_), &length);
    require(size >= 0, "recvfrom");
    return std::string(datagram, static_cast<size_t>(size));
}

bool udp_port_is_open(uint16_t port) {
    const std::string local_address = platform::format(": 0100007F:%04X ", port);
    return platform::read_file("/proc/self/net/udp").value_or("").find(local_address) != std::string::npos;
}

bool wait_readable(int fd, platform::milliseconds patience) {
    pollfd entry{.fd = fd, .events = POLLIN, .revents = 0};
    // Retries when a signal interrupts it. A hangup or error on the descriptor also counts as
    // readable, and the read that follows reports it.
    return TEMP_FAILURE_RETRY(poll(&entry, 1, static_cast<int>(patience.count()))) == 1;
}

} // namespace support
