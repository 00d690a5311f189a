// A domain's SIP servers from its DNS SRV records. The look-ups block the whole program.
#pragma once

#include <vector>

#include "core/address.h"

namespace quorin {

constexpr size_t max_srv_records = 16;
constexpr int srv_kind_found = 3;

struct srv_record {
    std::string name;
    in_addr address{INADDR_NONE}; // so until the answer gives one
    uint16_t port = 0;
    uint16_t priority = 0;
};

// The targets of the last look-up, the best first.
inline std::vector<srv_record> SRV_RECORD;

struct srv_choice {
    in_addr address{}; // 0 when there is no target
    uint16_t port = default_sip_port;
    int kind = 0; // srv_kind_found when there is a target
};

// The best target for SIP over UDP.
srv_choice getsrvadr(const std::string& domain);

// Fills the table with the targets of a service such as "_sip._udp", and gives the best. A look-up that fails
// leaves the table empty.
srv_choice getsrvaddress(const std::string& domain, const std::string& service);

// Adds what an answer holds to the table, up to its first faulty record.
void srv_parse_answer(std::string_view answer);

std::optional<sockaddr_in> get_primary_server();
std::optional<sockaddr_in> get_secondary_server();

// Updates the entry of that name, whatever its case, or adds one while there is room. A 0 changes nothing.
void add_srv_record(std::string_view name, uint16_t port, in_addr address, uint16_t priority);

// By rising priority; equals keep their order.
void reorder_record();

// Of a dotted address or a host name.
std::optional<in_addr> getaddress(const std::string& host);

// Four groups of digits between dots, the last of at most three.
bool is_ip(std::string_view text);

} // namespace quorin
