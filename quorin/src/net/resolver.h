// Host names to IPv4 addresses, from the hosts file, a cache, or the name servers without holding up the
// loop.
//
// Strangers choose some of the names (the host of a Via), so the look-ups and the cache have limits. At a
// limit the oldest entry makes room: refusing the newest would let a few packets shut our own servers out.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/address.h"
#include "core/ksock.h"
#include "core/ktimer.h"

namespace quorin {

constexpr size_t resolver_max_waits = 64;
constexpr size_t resolver_max_answers = 128;  // in the cache, beside the hosts file
constexpr seconds resolver_wait_lifetime{60}; // of a look-up that is not told otherwise

// Called once: with the address, or with nothing when no answer came in time.
using resolver_callback = std::function<void(std::optional<in_addr>)>;

struct lookup_item {
    std::string name;
    in_addr address;
    instant expiry;
};

struct wait_item {
    std::string name;
    resolver_callback callback;
    instant expiry;
    bool sent = false;
    std::optional<uint16_t> query_id = {}; // none when no query could be made of the name
};

struct resolver : obj_head {
    static constexpr const char* type = "resolver";
    resolver(obj_head* application, ksock_registry& registry)
        : obj_head(type, application), sockets(registry) {}

    ksock_registry& sockets;
    int fd = -1;
    std::vector<sockaddr_in> name_servers;
    std::vector<lookup_item> hosts; // these never expire
    std::vector<lookup_item> cache; // the oldest first, like the waits
    klist<wait_item> waits;
};

// Reads the name servers and the hosts file, if one is given; opens the resolver's socket and registers it.
bool resolver_start(resolver& dns, const std::string& config_path,
                    const std::optional<std::string>& hosts_path);

// What is known without asking: a dotted address, a name of the hosts file or a cached answer.
std::optional<in_addr> resolver_lookup(const resolver& dns, std::string_view name);

// Asks the name servers on the next turn, whatever the cache holds, and gives up once `patience` has passed
// without an answer.
void resolver_go(resolver& dns, std::string_view name, resolver_callback callback,
                 seconds patience = resolver_wait_lifetime);

// `resolver_lookup`, and failing that a query for whose answer the whole program waits.
std::optional<in_addr> resolver_instant_go(resolver& dns, std::string_view name, seconds timeout);

// The resolver's turn, before the loop's wait: drops what has expired and queues the new queries.
void resolver_run(resolver& dns);

// Milliseconds until `resolver_run` has something to do, or -1.
int resolver_get_timeout(const resolver& dns);

// Queues a datagram for a dotted address or a host name. One for a name that is not known waits for the
// look-up, and is dropped when that times out. False when the descriptor is not registered.
bool ksock_dns_sendto(resolver& dns, int fd, std::string_view data, const host_port& destination);

} // namespace quorin
