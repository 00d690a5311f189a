// Device nodes that are driven by requests: the DSP, the GPIO lines and the flash chip.
//
// On a telephone a request is an ioctl. Under PHONE_ROOT the node is a listening SOCK_SEQPACKET socket that
// carries the same codes and records. Opening it makes two connections, each announced by one byte:
//
//   'E'  events: each packet from the node is what one read() of the driver would give
//   'R'  requests: a 32-bit code and the record go out; a 32-bit errno (0 for success) and the record, as the
//        driver left it, come back. Both words are in the machine's byte order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "platform/owners.h"

namespace platform {

constexpr char device_event_role = 'E';
constexpr char device_request_role = 'R';

struct device {
    unique_fd fd;       // readable when the driver has an event
    unique_fd requests; // only where a socket stands in for the driver
};

// `node` is the built-in path. Nothing, with errno set, on failure.
std::optional<device> device_open(std::string_view node);

// Opens a node that is only read, such as the hook switch; a read never waits. Under PHONE_ROOT the node is a
// FIFO, whose writers may come and go. Empty, with errno set, on failure.
unique_fd device_open_for_reading(std::string_view node);

// Hands the record to the driver, which may change it. False, with errno set, on failure.
bool device_request_bytes(const device& node, uint32_t code, std::span<uint8_t> record);

template <typename Record>
bool device_request(const device& node, uint32_t code, Record& record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    return device_request_bytes(node, code, {reinterpret_cast<uint8_t*>(&record), sizeof record});
}

} // namespace platform
