// DNS messages that ask for an IPv4 address, and their answers.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorin {

constexpr uint16_t dns_port = 53;

struct dns_query {
    uint16_t id;
    std::string datagram;
};

struct dns_answer {
    uint16_t id;
    std::vector<std::string> names; // the host's and its aliases
    in_addr address;                // the first one
};

// With a random ID: besides the sender's address, which anybody can forge, nothing else vouches for the
// answer. Nothing for a text that is no host name.
std::optional<dns_query> dns_build_query(const std::string& name);

// Nothing for a datagram that is malformed or holds no address.
std::optional<dns_answer> dns_parse_answer(std::string_view datagram);

bool dns_answer_names(const dns_answer& answer, std::string_view name);

} // namespace quorin
