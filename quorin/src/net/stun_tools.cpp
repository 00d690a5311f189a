#include "net/stun_tools.h"

#include <net/if.h>
#include <sys/ioctl.h>

#include <bit>
#include <cerrno>

#include "core/address.h"
#include "core/log.h"
#include "core/md5.h"
#include "platform/clock.h"
#include "platform/owners.h"
#include "platform/text.h"

namespace quorin {
namespace {

constexpr size_t max_host_text = 512;
constexpr int first_unprivileged_port = 1024;
constexpr uint16_t invalid_port = 0xFFFF;
constexpr size_t max_interfaces = 100;

std::string integrity_digits() { return CvtHex(platform::bytes_of(stun_integrity_placeholder)); }

int port_of(std::string_view text, uint16_t default_port) {
    const std::string_view digits = platform::after(text, ':');
    const bool has_port = text.find(':') != std::string_view::npos &&
                          digits.find_first_not_of("0123456789") == std::string_view::npos;
    return has_port ? platform::to_int(digits) : default_port;
}

} // namespace

uint64_t stunGetSystemTimeSecs() { return static_cast<uint64_t>(platform::wall_time()); }

std::string stunCreateUserName(stun_address source) {
    return platform::format("%08x:%08x:%08x:", source.address, stunRand(),
                            static_cast<uint32_t>(stunGetSystemTimeSecs())) +
           integrity_digits();
}

std::string stunCreatePassword(std::string_view /*username*/) { return integrity_digits(); }

stun_credentials stunGetUserNameAndPassword(stun_address source) {
    const std::string username = stunCreateUserName(source);
    return {username, stunCreatePassword(username)};
}

bool stunParseHostName(std::string_view text, stun_address& address, uint16_t default_port) {
    text = text.substr(0, max_host_text);
    const int port = port_of(text, default_port);
    if (port < first_unprivileged_port || port >= invalid_port)
        return false;
    const auto host = system_lookup(platform::before(text, ':'));
    if (!host) {
        log_plain("error was %d\n", errno);
        address.address = INADDR_LOOPBACK;
        return false;
    }
    address = {.port = static_cast<uint16_t>(port), .address = ntohl(host->s_addr)};
    return true;
}

bool stunParseServerName(std::string_view text, stun_address& address) {
    const bool parsed = stunParseHostName(text, address, stun_port);
    if (!parsed)
        address.port = invalid_port;
    return parsed;
}

std::vector<uint32_t> stunFindLocalInterfaces(size_t max_count) {
    const platform::unique_fd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    std::array<ifreq, max_interfaces> interfaces{};
    ifconf list{.ifc_len = sizeof interfaces, .ifc_ifcu = {.ifcu_req = interfaces.data()}};
    std::vector<uint32_t> addresses;
    if (ioctl(fd.get(), SIOCGIFCONF, &list) != 0)
        return addresses;

    for (ifreq& interface : std::span(interfaces).first(static_cast<size_t>(list.ifc_len) / sizeof(ifreq))) {
        if (addresses.size() == max_count || ioctl(fd.get(), SIOCGIFADDR, &interface) != 0)
            break;
        const uint32_t address = ntohl(std::bit_cast<sockaddr_in>(interface.ifr_addr).sin_addr.s_addr);
        if (address >> IN_CLASSA_NSHIFT != IN_LOOPBACKNET)
            addresses.push_back(address);
    }
    return addresses;
}

} // namespace quorin
