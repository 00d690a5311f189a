#include "net/name_lookup.h"

#include <ares.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/owners.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

using dns_channel = platform::c_owner<ares_channeldata, ares_destroy>;

// Each name server has 2 s before the next is asked, so that a dead first one leaves time for the others.
constexpr int query_patience_ms = 2000;
constexpr int query_rounds = 2;

std::optional<in_addr> dotted(std::string_view text) {
    in_addr address{};
    if (inet_pton(AF_INET, std::string(text).c_str(), &address) != 1)
        return std::nullopt;
    return address;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> found;
    for (line = platform::trim(line); !line.empty(); line = platform::trim(line)) {
        found.push_back(line.substr(0, line.find_first_of(" \t")));
        line.remove_prefix(found.back().size());
    }
    return found;
}

// A line is an address and its names, and "#" begins a comment.
std::optional<in_addr> from_hosts_file(std::string_view name) {
    const std::string hosts = platform::read_file(platform::phone_path("/etc/hosts")).value_or("");
    for (const std::string_view line : platform::split(hosts, '\n')) {
        const std::vector<std::string_view> fields = words(platform::before(line, '#'));
        const auto address = fields.empty() ? std::nullopt : dotted(fields.front());
        if (address && std::any_of(fields.begin() + 1, fields.end(), [&](std::string_view alias) {
                return platform::equals_nocase(alias, name);
            }))
            return address;
    }
    return std::nullopt;
}

struct answer {
    bool done = false;
    std::optional<in_addr> address;
};

void take_answer(void* data, int status, int /*timeouts*/, hostent* host) {
    auto& result = *static_cast<answer*>(data);
    result.done = true;
    if (status == ARES_SUCCESS && host && host->h_addrtype == AF_INET && host->h_addr_list[0]) {
        in_addr address{};
        memcpy(&address, host->h_addr_list[0], sizeof address);
        result.address = address;
    }
}

// Asks only the name servers: the hosts file is one of the telephone's paths.
dns_channel open_channel() {
    std::string config_path = platform::phone_path("/etc/resolv.conf");
    std::string lookups = "b";
    ares_options options{};
    options.timeout = query_patience_ms;
    options.tries = query_rounds;
    options.lookups = lookups.data();
    options.resolvconf_path = config_path.data();
    ares_channel channel = nullptr;
    constexpr int chosen = ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES | ARES_OPT_LOOKUPS | ARES_OPT_RESOLVCONF;
    if (ares_init_options(&channel, &options, chosen) != ARES_SUCCESS)
        return nullptr;
    return dns_channel(channel);
}

// The sockets of the queries under way, with what each waits for.
std::vector<pollfd> sockets_of(ares_channel channel) {
    std::array<ares_socket_t, ARES_GETSOCK_MAXNUM> sockets{};
    const int bits = ares_getsock(channel, sockets.data(), static_cast<int>(sockets.size()));
    std::vector<pollfd> entries;
    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
        const short events = static_cast<short>((ARES_GETSOCK_READABLE(bits, i) ? POLLIN : 0) |
                                                (ARES_GETSOCK_WRITABLE(bits, i) ? POLLOUT : 0));
        if (events != 0)
            entries.push_back({.fd = sockets[static_cast<size_t>(i)], .events = events, .revents = 0});
    }
    return entries;
}

int patience_of(ares_channel channel, int left_ms) {
    timeval most{.tv_sec = left_ms / 1000, .tv_usec = (left_ms % 1000) * 1000};
    timeval wait{};
    const timeval* chosen = ares_timeout(channel, &most, &wait);
    return static_cast<int>(chosen->tv_sec * 1000 + (chosen->tv_usec + 999) / 1000);
}

void wait_and_process(ares_channel channel, int left_ms) {
    std::vector<pollfd> entries = sockets_of(channel);
    if (TEMP_FAILURE_RETRY(poll(entries.data(), entries.size(), patience_of(channel, left_ms))) < 0)
        return;
    bool any = false;
    for (const pollfd& entry : entries) {
        if (entry.revents == 0)
            continue;
        any = true;
        const bool readable = (entry.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
        ares_process_fd(channel, readable ? entry.fd : ARES_SOCKET_BAD,
                        (entry.revents & POLLOUT) != 0 ? entry.fd : ARES_SOCKET_BAD);
    }
    if (!any)
        ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD); // for the queries that have timed out
}

std::optional<in_addr> ask_name_servers(std::string_view name, platform::instant deadline) {
    answer result; // outlives the channel, whose end still calls back
    const dns_channel channel = open_channel();
    if (!channel)
        return std::nullopt;
    ares_gethostbyname(channel.get(), std::string(name).c_str(), AF_INET, take_answer, &result);
    while (!result.done) {
        const int left_ms = platform::timeout_until(deadline);
        if (left_ms == 0) {
            errno = ETIMEDOUT;
            ares_cancel(channel.get());
            break;
        }
        wait_and_process(channel.get(), left_ms);
    }
    return result.address;
}

} // namespace

bool lookup_host(std::string_view name, sockaddr_in& address, platform::instant deadline) {
    auto found = dotted(name);
    if (!found)
        found = from_hosts_file(name);
    if (!found && !name.empty())
        found = ask_name_servers(name, deadline);
    if (!found) {
        logfail(0);
        return false;
    }
    address.sin_family = AF_INET;
    address.sin_addr = *found;
    return true;
}

} // namespace oskel
