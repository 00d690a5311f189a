// STUN messages after RFC 3489. The codec's traces go to standard output; `verbose` adds to them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorin {

constexpr uint16_t stun_port = 3478;
constexpr uint16_t stun_binding_request = 0x0001;
constexpr uint16_t stun_binding_response = 0x0101;
constexpr size_t STUN_MAX_STRING = 256;

// Stands wherever an HMAC belongs.
constexpr std::string_view stun_integrity_placeholder = "HMAC not implemented";

using stun_transaction_id = std::array<uint8_t, 16>;

struct StunMsgHdr {
    uint16_t type = 0;
    uint16_t length = 0; // as received; the encoder works it out
    stun_transaction_id id{};
};

// Both in the machine's byte order.
struct stun_address {
    uint16_t port = 0;
    uint32_t address = 0;
    bool operator==(const stun_address&) const = default;
};

struct stun_error {
    uint16_t leading_bits = 0;
    uint8_t error_class = 0;
    uint8_t number = 0;
    std::string reason;
};

struct stun_message {
    StunMsgHdr header;
    std::optional<stun_address> mapped_address;
    std::optional<stun_address> response_address;
    std::optional<uint32_t> change_request;
    std::optional<stun_address> source_address;
    std::optional<stun_address> changed_address;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> message_integrity; // as received; the encoder goes by its password
    std::optional<stun_error> error_code;
    std::optional<std::vector<uint16_t>> unknown_attributes;
    std::optional<stun_address> reflected_from;
};

// Nothing for a malformed message, and for one with an unknown attribute that is not optional.
std::optional<stun_message> stunParseMessage(std::string_view datagram, bool verbose);

// With a password, MESSAGE-INTEGRITY comes last.
std::string stunEncodeMessage(const stun_message& message, std::string_view password, bool verbose);

// A Binding Request with a transaction ID that nobody can guess. An `id` other than 0 is its first byte.
stun_message stunBuildReqSimple(std::string_view username, bool change_port, bool change_ip, unsigned id);

uint32_t stunRand();

void printStunAddress4(stun_address address);

} // namespace quorin
