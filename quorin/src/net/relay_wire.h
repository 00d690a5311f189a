// What the relay's handshake and its traffic have in common.
#pragma once

#include "core/address.h"
#include "core/log.h"
#include "net/bytes.h"
#include "net/relay.h"

#define LOG_RELAY_FAILED() log_plain("%s:%s:%d: FAILED\n", __FILE__, __func__, __LINE__)

namespace quorin {

constexpr uint8_t socks_ipv4 = 0x01;
constexpr uint8_t socks_kuv = 0xDB; // names the private method, and marks its keepalives
constexpr size_t relay_header_size = 10;

// Requests, replies, keepalives and the heads of tunnelled datagrams all have this form.
struct relay_header {
    uint8_t kind;         // the version, 0 for data, or socks_kuv
    uint8_t code;         // the command, the reply code, or whether a keepalive is an answer
    uint8_t fragment = 0; // reserved on the control connection
    uint8_t address_type = socks_ipv4;
    sockaddr_in address{};
};

inline std::string relay_encode(const relay_header& header) {
    std::string bytes;
    for (const uint8_t field : {header.kind, header.code, header.fragment, header.address_type})
        put_u8(bytes, field);
    put_u32(bytes, ntohl(header.address.sin_addr.s_addr));
    put_u16(bytes, ntohs(header.address.sin_port));
    return bytes;
}

inline relay_header relay_decode(std::string_view bytes) {
    byte_reader in(bytes);
    relay_header header{in.u8(), in.u8(), in.u8(), in.u8()};
    const in_addr host = in.ipv4();
    header.address = make_sockaddr_in(host, in.u16());
    return header;
}

// True for 0. Anything else becomes the handle's last error.
inline bool relay_check(relay& tunnel, int error) {
    if (error != 0)
        tunnel.last_error = error;
    return error == 0;
}

} // namespace quorin
