/*
 * Records the UDP datagrams that arrive over loopback and lets a test count them. A reader thread
 * takes IPv4 packets from a packet socket and appends the ports and first payload bytes to a list
 * that only grows; count() filters that list under the same mutex. flows() and stays_quiet()
 * compare two counts, so earlier traffic does not matter to them. Their waiting is in real time
 * and goes on while a fake_clock stands still.
 */
#include "support/capture.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "support/child.h"
#include "support/fake_clock.h"

namespace support {
namespace {

// Payload bytes kept of each datagram. A filter whose beginning is longer than this matches
// nothing, because count() compares it with the kept bytes.
constexpr size_t head_size = 32;
constexpr size_t some_datagrams = 10; // of voice, 200 ms
constexpr platform::milliseconds on_the_way{100};
constexpr platform::milliseconds quiet_time{1000};

std::string described(const datagrams& which) {
    return (which.from ? " from port " + std::to_string(*which.from) : "") +
           (which.to ? " to port " + std::to_string(*which.to) : "");
}

} // namespace

// SOCK_DGRAM makes the kernel take off the link header, so read() finds the IP header at offset 0.
capture::capture()
    : socket_(::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP))),
      stop_(eventfd(0, EFD_CLOEXEC)) {
    sockaddr_ll loopback{};
    loopback.sll_family = AF_PACKET;
    loopback.sll_protocol = htons(ETH_P_IP);
    loopback.sll_ifindex = static_cast<int>(if_nametoindex("lo"));
    if (!socket_ || bind(socket_.get(), reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback) != 0)
        throw std::system_error(errno, std::generic_category(), "capture");
    // Started last, since the thread uses the bound socket and the other members at once. When the
    // constructor throws above, there is no thread to join.
    reader_ = std::thread(&capture::read, this);
}

capture::~capture() {
    // An eventfd takes exactly eight bytes; a value above 0 makes it readable, which wakes poll()
    // in read().
    const uint64_t one = 1;
    (void)!write(stop_.get(), &one, sizeof one);
    // The thread must be gone before the members that it uses are destroyed.
    reader_.join();
}

// Loopback shows each datagram twice, going out and coming in; the second is counted.
void capture::read() {
    pollfd waits[] = {{.fd = socket_.get(), .events = POLLIN, .revents = 0},
                      {.fd = stop_.get(), .events = POLLIN, .revents = 0}};
    while (poll(waits, 2, -1) >= 0 && !(waits[1].revents & POLLIN)) {
        uint8_t packet[65536];
        sockaddr_ll source{};
        socklen_t length = sizeof source;
        // Does not block, so that the thread gets back to poll(), where it notices stop_.
        const ssize_t size = recvfrom(socket_.get(), packet, sizeof packet, MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&source), &length);
        // The signed comparison also drops a failed read: -1 turned into a size_t would pass as a
        // huge packet.
        if (size < static_cast<ssize_t>(sizeof(iphdr)) || source.sll_pkttype != PACKET_HOST)
            continue;
        iphdr ip{};
        memcpy(&ip, packet, sizeof ip);
        // The header length counts 32-bit words: 5 means 20 bytes, and IP options make it more, so
        // the UDP header has no fixed place.
        const size_t udp_at = ip.ihl * 4u;
        if (ip.protocol != IPPROTO_UDP || static_cast<size_t>(size) < udp_at + sizeof(udphdr))
            continue;
        udphdr udp{};
        memcpy(&udp, packet + udp_at, sizeof udp);
        const size_t payload_at = udp_at + sizeof udp;
        const auto* payload = reinterpret_cast<const char*>(packet + payload_at);
        const std::lock_guard lock(mutex_);
        // With a 20-byte IP header, a packet of 228 bytes has 200 of payload, of which 32 are
        // kept. A datagram without payload gets an empty head.
        seen_.push_back({ntohs(udp.source), ntohs(udp.dest),
                         std::string(payload, std::min(head_size, static_cast<size_t>(size) - payload_at))});
    }
}

size_t capture::count(const datagrams& which) const {
    const std::lock_guard lock(mutex_);
    // A field left out of the filter matches everything, so an empty filter counts all datagrams.
    return static_cast<size_t>(std::ranges::count_if(seen_, [&](const datagram& seen) {
        return (!which.from || seen.from == *which.from) && (!which.to || seen.to == *which.to) &&
               seen.head.starts_with(which.beginning);
    }));
}

testing::AssertionResult capture::flows(const datagrams& which) const {
    // With 40 matches already seen, success needs the count to reach 50.
    const size_t before = count(which);
    if (eventually([&] { return count(which) >= before + some_datagrams; }))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "only " << count(which) - before << " datagrams went" << described(which);
}

testing::AssertionResult capture::stays_quiet(const datagrams& which) const {
    // Without this pause, a datagram sent just before the call could arrive after the first count
    // and pass for a new one.
    real_sleep(on_the_way);
    const size_t before = count(which);
    real_sleep(quiet_time);
    if (const size_t sent = count(which) - before; sent > 0)
        return testing::AssertionFailure()
               << sent << " datagrams went" << described(which) << " in " << quiet_time.count() << " ms";
    return testing::AssertionSuccess();
}

} // namespace support
