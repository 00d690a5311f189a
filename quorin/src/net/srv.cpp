#include "net/srv.h"

#include <ares.h>
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <sys/select.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/log.h"
#include "net/bytes.h"
#include "platform/owners.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace quorin {
namespace {

constexpr const char* sip_service = "_sip._udp";

using dns_channel = platform::c_owner<ares_channeldata, ares_destroy>;

struct resource_record {
    std::string owner;
    uint16_t type;
    uint16_t record_class;
    std::string_view data;
};

// Reads a name, whose labels may lie anywhere in the answer.
std::optional<std::string> take_name(byte_reader& in, std::string_view answer) {
    char* text = nullptr;
    long size = 0;
    if (in.rest().empty() ||
        ares_expand_name(platform::bytes_of(in.rest()).data(), platform::bytes_of(answer).data(),
                         static_cast<int>(answer.size()), &text, &size) != ARES_SUCCESS)
        return std::nullopt;
    const platform::c_owner<char, ares_free_string> owner(text);
    in.take(static_cast<size_t>(size));
    return in.ok() ? std::optional<std::string>(text) : std::nullopt;
}

// What follows the owner's name.
std::optional<resource_record> take_record(byte_reader& in, const std::string& owner) {
    resource_record record{.owner = owner, .type = in.u16(), .record_class = in.u16(), .data = {}};
    in.u32(); // the time to live
    const uint16_t size = in.u16();
    if (!in.ok()) {
        LOG("\t\terror: not enough data in DNS answer 1\n");
        return std::nullopt;
    }
    record.data = in.take(size);
    if (!in.ok()) {
        LOG("\t\terror: not enough data in DNS answer 2\n");
        return std::nullopt;
    }
    return record;
}

srv_record* find_target(std::string_view name) {
    const auto found = std::find_if(SRV_RECORD.begin(), SRV_RECORD.end(), [&](const srv_record& entry) {
        return platform::equals_nocase(entry.name, name);
    });
    return found == SRV_RECORD.end() ? nullptr : &*found;
}

bool add_target(byte_reader data, std::string_view answer) {
    const uint16_t priority = data.u16();
    data.u16(); // the weight
    const uint16_t port = data.u16();
    const auto target = take_name(data, answer);
    if (!target)
        LOG("\t\terror: failed to expand SRV name\n");
    else if (!target->empty()) // the root says that the service is not offered
        add_srv_record(*target, port, {INADDR_NONE}, priority);
    return target.has_value();
}

bool use_record(const resource_record& record, std::string_view answer) {
    if (record.record_class != ns_c_in) {
        LOG("\n\terror: unsupported dnsclass (%i) in DNS answer\n", record.record_class);
        return false;
    }
    if (record.type == ns_t_srv)
        return add_target(byte_reader(record.data), answer);
    srv_record* target = find_target(record.owner);
    if (target && record.type == ns_t_a && record.data.size() == sizeof(in_addr))
        target->address = byte_reader(record.data).ipv4();
    return true;
}

bool use_records(byte_reader& in, std::string_view answer, int count) {
    for (; count > 0; --count) {
        const auto owner = take_name(in, answer);
        if (!owner) {
            LOG("\t\terror: failed to expand query name\n");
            SRV_RECORD.clear();
            return false;
        }
        const auto record = take_record(in, *owner);
        if (!record || !use_record(*record, answer))
            return false;
    }
    return true;
}

bool skip_records(byte_reader& in, std::string_view answer, int count) {
    while (count > 0 && take_name(in, answer) && take_record(in, {}))
        --count;
    return count == 0;
}

void cares_callback(void*, int status, int /*timeouts*/, unsigned char* answer, int size) {
    if (status == ARES_SUCCESS)
        srv_parse_answer(platform::text_of({answer, static_cast<size_t>(size)}));
    else
        LOG("\n\tares failed: %s\n", ares_strerror(status));
}

dns_channel open_channel() {
    std::string config_path = platform::phone_path("/etc/resolv.conf");
    ares_options options{};
    options.flags = ARES_FLAG_NOCHECKRESP;
    options.resolvconf_path = config_path.data();
    ares_channel channel = nullptr;
    if (ares_init_options(&channel, &options, ARES_OPT_FLAGS | ARES_OPT_RESOLVCONF) != ARES_SUCCESS)
        LOG("\t\terror: failed to initialize ares\n");
    return dns_channel(channel);
}

void srv_ares(ares_channel channel, const std::string& name) {
    ares_query(channel, name.c_str(), ns_c_in, ns_t_srv, cares_callback, nullptr);
    for (;;) {
        fd_set readers{};
        fd_set writers{};
        const int count = ares_fds(channel, &readers, &writers);
        if (count == 0)
            return;
        timeval timeout{};
        // c-ares also looks after its time-outs, so after an EINVAL it still ends the query in time.
        if (select(count, &readers, &writers, nullptr, ares_timeout(channel, nullptr, &timeout)) >= 0 ||
            errno == EINVAL) {
            ares_process(channel, &readers, &writers);
        } else if (errno != EINTR) {
            perror("ares select");
            return;
        }
    }
}

std::optional<sockaddr_in> server_at(size_t index) {
    if (index >= SRV_RECORD.size())
        return std::nullopt;
    return make_sockaddr_in(SRV_RECORD[index].address, SRV_RECORD[index].port);
}

} // namespace

srv_choice getsrvadr(const std::string& domain) {
    const srv_choice best = getsrvaddress(domain, sip_service);
    if (best.kind == srv_kind_found)
        LOG("\n\tusing SRV record: %s.%s:%i\n", sip_service, domain.c_str(), best.port);
    return best;
}

srv_choice getsrvaddress(const std::string& domain, const std::string& service) {
    SRV_RECORD.clear();
    if (const dns_channel channel = open_channel())
        srv_ares(channel.get(), service + "." + domain);
    reorder_record();
    for (const srv_record& entry : SRV_RECORD)
        LOG("\n\t%s %s:%d priority=%d\n", entry.name.c_str(), dotted(entry.address).c_str(), entry.port,
            entry.priority);
    if (SRV_RECORD.empty())
        return {};
    return {SRV_RECORD.front().address, SRV_RECORD.front().port, srv_kind_found};
}

void srv_parse_answer(std::string_view answer) {
    byte_reader in(answer);
    in.take(3 * sizeof(uint16_t)); // the ID, the flags and the count of questions
    const int answers = in.u16();
    const int authorities = in.u16();
    const int additionals = in.u16();
    if (!in.ok())
        return;
    LOG("\n\tancount: %i, nscount: %i, arcount: %i\n", answers, authorities, additionals);

    if (take_name(in, answer) && !in.take(NS_QFIXEDSZ).empty() && use_records(in, answer, answers) &&
        skip_records(in, answer, authorities))
        use_records(in, answer, additionals);
}

std::optional<sockaddr_in> get_primary_server() { return server_at(0); }
std::optional<sockaddr_in> get_secondary_server() { return server_at(1); }

void add_srv_record(std::string_view name, uint16_t port, in_addr address, uint16_t priority) {
    srv_record* entry = find_target(name);
    if (!entry && SRV_RECORD.size() < max_srv_records)
        entry = &SRV_RECORD.emplace_back(srv_record{.name = std::string(name)});
    if (!entry)
        return;
    if (port != 0)
        entry->port = port;
    if (address.s_addr != 0)
        entry->address = address;
    if (priority != 0)
        entry->priority = priority;
}

void reorder_record() {
    std::stable_sort(SRV_RECORD.begin(), SRV_RECORD.end(),
                     [](const srv_record& a, const srv_record& b) { return a.priority < b.priority; });
}

std::optional<in_addr> getaddress(const std::string& host) {
    in_addr literal{};
    if (is_ip(host) && inet_aton(host.c_str(), &literal) != 0)
        return literal;
    const auto address = system_lookup(host);
    if (!address)
        LOG("\n\t'%s' is unresolveable\n", host.c_str());
    return address;
}

bool is_ip(std::string_view text) {
    const auto groups = platform::split(text, '.');
    const auto is_number = [](std::string_view group) {
        return !group.empty() && group.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return groups.size() == 4 && groups.back().size() <= 3 &&
           std::all_of(groups.begin(), groups.end(), is_number);
}

} // namespace quorin
