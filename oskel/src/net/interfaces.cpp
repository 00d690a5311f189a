#include "net/interfaces.h"

#include <net/if.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "net/sockets.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

constexpr const char* route_table = "/proc/net/route";
constexpr size_t first_configuration_size = 3200;
constexpr size_t configuration_size_step = 320;
constexpr int same_subnet_score = 5;
constexpr int public_pair_score = 2;
constexpr int compared_bytes = 3;

std::optional<sock_address> own_address(int fd) {
    sock_address address;
    socklen_t length = sizeof address;
    if (getsockname(fd, &address.any, &length) != 0)
        return std::nullopt;
    return address;
}

// The system does not say that a buffer was too small, so it grows until the answer stops growing.
std::optional<std::vector<ifreq>> interface_configuration(int fd) {
    std::optional<int> last_length;
    for (size_t size = first_configuration_size;; size += configuration_size_step) {
        std::vector<ifreq> entries(size / sizeof(ifreq));
        ifconf configuration{};
        configuration.ifc_len = static_cast<int>(entries.size() * sizeof(ifreq));
        configuration.ifc_req = entries.data();
        if (ioctl(fd, SIOCGIFCONF, &configuration) != 0) {
            if (errno != EINVAL || size != first_configuration_size)
                return std::nullopt;
        } else if (std::exchange(last_length, configuration.ifc_len) == configuration.ifc_len) {
            entries.resize(static_cast<size_t>(configuration.ifc_len) / sizeof(ifreq));
            return entries;
        }
    }
}

sockaddr_in address_in(const ifreq& entry) { return std::bit_cast<sockaddr_in>(entry.ifr_addr); }

std::optional<sockaddr_in> ask_address(int fd, unsigned long request, ifreq entry) {
    if (ioctl(fd, request, &entry) != 0)
        return std::nullopt;
    return address_in(entry);
}

std::optional<ifi_info> describe(int fd, const ifreq& entry, unsigned options) {
    ifi_info interface;
    interface.name = entry.ifr_name;
    interface.address = address_in(entry);
    ifreq flags = entry;
    if (ioctl(fd, SIOCGIFFLAGS, &flags) == 0)
        interface.flags = static_cast<uint16_t>(flags.ifr_flags);

    const bool is_alias = interface.name.find(':') != std::string::npos;
    if (!(interface.flags & IFF_UP) || (is_alias && !(options & ifi_aliases)) ||
        (interface.flags & IFF_LOOPBACK && !(options & ifi_loopback)))
        return std::nullopt;

    if (options & ifi_broadcast && interface.flags & IFF_BROADCAST)
        interface.broadcast_address = ask_address(fd, SIOCGIFBRDADDR, entry);
    if (options & ifi_destination && interface.flags & IFF_POINTOPOINT)
        interface.destination_address = ask_address(fd, SIOCGIFDSTADDR, entry);
    if (options & ifi_netmask)
        interface.netmask = ask_address(fd, SIOCGIFNETMASK, entry);
    return interface;
}

void print_address(const char* label, const std::optional<sockaddr_in>& address) {
    if (address)
        printf("\t%s: %s\n", label, sock_ntop_host(*address).value_or("").c_str());
}

struct route {
    std::string interface;
    uint32_t destination = 0;
    uint32_t mask = 0;
    int metric = 0;
};

// Nothing for the header line.
std::optional<route> parse_route(std::string_view line) {
    route parsed;
    std::array<char, IFNAMSIZ> name{};
    if (line.starts_with("Iface") ||
        sscanf(std::string(line).c_str(), "%15s %x %*x %*x %*d %*d %d %x", name.data(), &parsed.destination,
               &parsed.metric, &parsed.mask) != 4)
        return std::nullopt;
    parsed.interface = name.data();
    return parsed;
}

bool is_better(const route& a, const route& b) {
    return a.mask == b.mask ? a.metric < b.metric : std::popcount(a.mask) > std::popcount(b.mask);
}

std::optional<sockaddr_in> named_interface_address(std::string_view name, const sock_address& bound) {
    auto address = getifaddr(name);
    if (!address)
        return std::nullopt;
    address->sin_port = bound.ipv4.sin_port;
    if (address->sin_port != 0)
        dlog(0, "port=%d", getsockport(bound));
    else
        dlog(0, "cannot get sockport: %s", sock_ntop_host(bound).value_or("").c_str());
    return address;
}

std::optional<sockaddr_in> local_address(int fd, const sock_address& destination) {
    const auto bound = own_address(fd);
    if (!bound || bound->family() != AF_INET)
        return std::nullopt;
    if (bound->ipv4.sin_addr.s_addr != INADDR_ANY)
        return bound->ipv4;
    if (const auto name = platform::or_empty(getenv("USE_INTERFACE")); !name.empty())
        return named_interface_address(name, *bound);
    const auto interface =
        ifi_select(fd, is_valid_addr(destination) ? destination.ipv4 : ipv4_address(INADDR_ANY));
    return interface ? std::optional(interface->address) : std::nullopt;
}

} // namespace

std::vector<ifi_info> get_ifi_info(int fd, unsigned options) {
    const auto bound = own_address(fd);
    const auto configuration = interface_configuration(fd);
    if (!bound || !configuration) {
        logfail(0);
        return {};
    }
    std::vector<ifi_info> interfaces;
    for (const ifreq& entry : *configuration) {
        if (!ifaddr_match(*bound, address_in(entry)))
            continue;
        if (auto interface = describe(fd, entry, options))
            interfaces.push_back(std::move(*interface));
    }
    return interfaces;
}

void print_ifi_info(const ifi_info& interface) {
    constexpr std::pair<unsigned, const char*> flag_words[] = {{IFF_UP, "UP "},
                                                               {IFF_BROADCAST, "BCAST "},
                                                               {IFF_MULTICAST, "MCAST "},
                                                               {IFF_LOOPBACK, "LOOP "},
                                                               {IFF_POINTOPOINT, "P2P "}};

    printf("%s: <", interface.name.c_str());
    for (const auto& [flag, word] : flag_words) {
        if (interface.flags & flag)
            fputs(word, stdout);
    }
    fputs(">\n", stdout);
    print_address("IP addr", interface.address);
    print_address("Broadcast addr", interface.broadcast_address);
    print_address("Destination addr", interface.destination_address);
    print_address("Subnet mask", interface.netmask);
}

bool ifaddr_match(const sock_address& bound, const sock_address& interface_address) {
    if (bound.family() != AF_INET || interface_address.family() != AF_INET)
        return false;
    const in_addr_t host = bound.ipv4.sin_addr.s_addr;
    return host == INADDR_ANY || host == interface_address.ipv4.sin_addr.s_addr;
}

int ifi_dest_match(const ifi_info& interface, const sock_address& destination) {
    if (interface.address.sin_family != destination.family()) {
        dlog(0, "matching interface: %s(%d) not the same family(%d)\n", interface.name.c_str(),
             interface.address.sin_family, destination.family());
        return -1;
    }
    if (destination.family() != AF_INET)
        return 0;
    const in_addr_t difference = interface.address.sin_addr.s_addr ^ destination.ipv4.sin_addr.s_addr;
    if (interface.netmask && (difference & interface.netmask->sin_addr.s_addr) == 0)
        return same_subnet_score;
    const bool both_public = !is_lan_addr(interface.address) && !is_lan_addr(destination.ipv4);
    return std::min(std::countl_zero(ntohl(difference)) / 8, compared_bytes) +
           (both_public ? public_pair_score : 0);
}

std::optional<std::string> findsaddr(const sockaddr_in& destination) {
    const auto table = platform::read_file(route_table);
    if (!table) {
        dlog(0, "open %s: %m\n", route_table);
        return std::nullopt;
    }
    std::optional<route> best;
    for (const auto line : platform::split(*table, '\n')) {
        const auto r = parse_route(line);
        if (r && (destination.sin_addr.s_addr & r->mask) == r->destination && (!best || is_better(*r, *best)))
            best = r;
    }
    if (best)
        return best->interface;
    dlog(0, "no matching route!");
    return std::nullopt;
}

std::optional<ifi_info> ifi_select(int fd, const sockaddr_in& destination) {
    const auto name = findsaddr(destination);
    for (const ifi_info& interface : get_ifi_info(fd, ifi_loopback | ifi_netmask)) {
        if (interface.name == name)
            return interface;
    }
    return std::nullopt;
}

std::optional<sockaddr_in> getifaddr(std::string_view name) {
    const unique_fd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq entry{};
    errno = ENODEV;
    if (name.copy(entry.ifr_name, IFNAMSIZ - 1) == name.size()) {
        if (const auto address = ask_address(fd.get(), SIOCGIFADDR, entry))
            return address;
    }
    dlog(0, "Bad device name: %s (%m)", std::string(name).c_str());
    return std::nullopt;
}

std::optional<sockaddr_in> getsockifaddr(int fd, const sock_address& destination) {
    const auto address = local_address(fd, destination);
    if (!address)
        logfail(0);
    return address;
}

bool broadcast(int fd, std::string_view data, int flags, uint16_t port) {
    set_socket_option(fd, SOL_SOCKET, SO_BROADCAST, 1); // without it the sends fail, and say so
    bool sent = false;
    for (const ifi_info& interface : get_ifi_info(fd, ifi_broadcast)) {
        // An address that was configured without a broadcast address reports 0.0.0.0, which means this host.
        if (!interface.broadcast_address || interface.broadcast_address->sin_addr.s_addr == INADDR_ANY)
            continue;
        const sock_address to = ipv4_address(interface.broadcast_address->sin_addr.s_addr, htons(port));
        sent = sendto(fd, data.data(), data.size(), flags, &to.any, socklen(to)) >= 0;
        if (!sent) {
            logsyserr(0);
            break;
        }
    }
    return sent;
}

} // namespace oskel
