#include "net/dns.h"

#include <ares.h>
#include <arpa/nameser.h>
#include <netdb.h>

#include <algorithm>
#include <cstring>

#include "net/bytes.h"
#include "platform/owners.h"
#include "platform/random.h"
#include "platform/text.h"

namespace quorin {

std::optional<dns_query> dns_build_query(const std::string& name) {
    constexpr int recursion_desired = 1;
    const auto id = static_cast<uint16_t>(platform::random_u32());
    unsigned char* bytes = nullptr;
    int size = 0;
    if (ares_mkquery(name.c_str(), ns_c_in, ns_t_a, id, recursion_desired, &bytes, &size) != ARES_SUCCESS)
        return std::nullopt;
    const platform::c_owner<unsigned char, ares_free_string> owner(bytes);
    return dns_query{id, std::string(platform::text_of({bytes, static_cast<size_t>(size)}))};
}

std::optional<dns_answer> dns_parse_answer(std::string_view datagram) {
    const auto bytes = platform::bytes_of(datagram);
    hostent* host = nullptr;
    if (ares_parse_a_reply(bytes.data(), static_cast<int>(bytes.size()), &host, nullptr, nullptr) !=
        ARES_SUCCESS)
        return std::nullopt;
    const platform::c_owner<hostent, ares_free_hostent> owner(host);
    if (!host->h_addr_list[0]) // the library takes a bare CNAME for a success
        return std::nullopt;

    dns_answer answer{.id = byte_reader(datagram).u16(), .names = {host->h_name}, .address = {}};
    memcpy(&answer.address, host->h_addr_list[0], sizeof answer.address);
    for (char** alias = host->h_aliases; *alias; ++alias)
        answer.names.emplace_back(*alias);
    return answer;
}

bool dns_answer_names(const dns_answer& answer, std::string_view name) {
    if (name.ends_with('.')) // the library leaves the root's dot out
        name.remove_suffix(1);
    return std::find(answer.names.begin(), answer.names.end(), name) != answer.names.end();
}

} // namespace quorin
