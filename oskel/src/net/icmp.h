// The ICMP packets of the gateway discovery. A received packet begins with its IP header.
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace oskel {

// The Internet checksum of RFC 1071, ready to be copied into a packet.
uint16_t in_chksum(std::span<const uint8_t> data);

// Whether the packet says that the UDP datagram between these ports met a closed port or ran out of hops.
bool answers_probe(std::span<const uint8_t> packet, uint16_t source_port, uint16_t destination_port);

using echo_request = std::array<uint8_t, 56>;

echo_request make_echo_request(uint16_t identifier, uint16_t sequence);

// The IP options that ask each hop to record its address.
std::array<uint8_t, 40> record_route_options();

// The address at `index` of the route that an echo reply with this identifier has recorded.
std::optional<in_addr> recorded_address(std::span<const uint8_t> packet, uint16_t identifier, size_t index);

} // namespace oskel
