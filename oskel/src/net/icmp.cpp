#include "net/icmp.h"

#include <netinet/ip_icmp.h>
#include <netinet/udp.h>

#include <algorithm>
#include <cstring>

namespace oskel {
namespace {

using bytes = std::span<const uint8_t>;

constexpr size_t ip_word_size = 4;

// Nothing when the data ends first.
template <typename Record>
std::optional<Record> read_at(bytes data, size_t offset = 0) {
    Record record{};
    if (offset > data.size() || data.size() - offset < sizeof record)
        return std::nullopt;
    memcpy(&record, &data[offset], sizeof record);
    return record;
}

struct ip_packet {
    bytes options;
    bytes payload;
};

// Empty unless the header is whole and names that protocol.
ip_packet split_packet(bytes packet, uint8_t protocol) {
    const auto header = read_at<iphdr>(packet);
    const size_t size = header ? header->ihl * ip_word_size : 0;
    if (size < sizeof(iphdr) || size > packet.size() || header->protocol != protocol)
        return {};
    return {packet.first(size).subspan(sizeof(iphdr)), packet.subspan(size)};
}

// The addresses that the first option has recorded, when that is a record route.
bytes recorded_route(bytes options) {
    while (!options.empty() && options.front() == IPOPT_NOP)
        options = options.subspan(1);
    if (options.size() <= IPOPT_OFFSET || options[IPOPT_OPTVAL] != IPOPT_RR ||
        options[IPOPT_OLEN] > options.size())
        return {};
    // The pointer counts from 1, and stands at the first free place.
    const int start = IPOPT_MINOFF - 1;
    const int end = std::min<int>(options[IPOPT_OFFSET] - 1, options[IPOPT_OLEN]);
    return end > start ? options.first(static_cast<size_t>(end)).subspan(start) : bytes();
}

} // namespace

uint16_t in_chksum(std::span<const uint8_t> data) {
    uint64_t sum = 0;
    for (size_t offset = 0; offset < data.size(); offset += sizeof(uint16_t)) {
        uint16_t word = 0;
        memcpy(&word, &data[offset], std::min(sizeof word, data.size() - offset));
        sum += word;
    }
    while (sum > UINT16_MAX)
        sum = (sum & UINT16_MAX) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

bool answers_probe(std::span<const uint8_t> packet, uint16_t source_port, uint16_t destination_port) {
    const bytes message = split_packet(packet, IPPROTO_ICMP).payload;
    const auto icmp = read_at<icmphdr>(message);
    if (!icmp || !((icmp->type == ICMP_DEST_UNREACH && icmp->code == ICMP_PORT_UNREACH) ||
                   (icmp->type == ICMP_TIME_EXCEEDED && icmp->code == ICMP_EXC_TTL)))
        return false;
    const auto quoted = read_at<udphdr>(split_packet(message.subspan(sizeof(icmphdr)), IPPROTO_UDP).payload);
    return quoted && ntohs(quoted->source) == source_port && ntohs(quoted->dest) == destination_port;
}

echo_request make_echo_request(uint16_t identifier, uint16_t sequence) {
    icmphdr header{};
    header.type = ICMP_ECHO;
    header.un.echo.id = htons(identifier);
    header.un.echo.sequence = htons(sequence);

    echo_request request{};
    memcpy(request.data(), &header, sizeof header);
    header.checksum = in_chksum(request);
    memcpy(request.data(), &header, sizeof header);
    return request;
}

std::array<uint8_t, 40> record_route_options() {
    return {IPOPT_NOP, IPOPT_RR, MAX_IPOPTLEN - 1, IPOPT_MINOFF};
}

std::optional<in_addr> recorded_address(std::span<const uint8_t> packet, uint16_t identifier, size_t index) {
    const ip_packet parts = split_packet(packet, IPPROTO_ICMP);
    const auto icmp = read_at<icmphdr>(parts.payload);
    const bytes route = recorded_route(parts.options);
    if (!icmp || icmp->type != ICMP_ECHOREPLY || ntohs(icmp->un.echo.id) != identifier ||
        index >= route.size())
        return std::nullopt;
    return read_at<in_addr>(route, index * sizeof(in_addr));
}

} // namespace oskel
