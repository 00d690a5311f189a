#include "net/resolver.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

#include "net/dns.h"
#include "platform/files.h"
#include "platform/text.h"

namespace quorin {
namespace {

using platform::as_sockaddr;

constexpr size_t max_name_servers = 10;
constexpr size_t max_line_length = 99;
constexpr size_t max_answer_size = 4096; // eight times what a server may send to a query like ours
constexpr seconds answer_lifetime{3600};

// Takes the first word off the line.
std::string_view next_word(std::string_view& line) {
    line = platform::trim(line);
    const std::string_view word = line.substr(0, line.find_first_of(" \t"));
    line.remove_prefix(word.size());
    return word;
}

std::optional<in_addr> next_address(std::string_view& line) {
    const auto address = parse_dotted(next_word(line));
    return address && address->s_addr != INADDR_ANY ? address : std::nullopt;
}

void add_name_server(resolver& dns, std::string_view line) {
    if (line.size() > max_line_length) {
        LOG("\t\tthe config line is too long!\n");
        return;
    }
    const bool names_server = platform::equals_nocase(next_word(line), "nameserver");
    if (const auto address = next_address(line); names_server && address)
        dns.name_servers.push_back(make_sockaddr_in(*address, dns_port));
}

void add_host(resolver& dns, std::string_view line) {
    if (line.starts_with('#'))
        return;
    if (line.size() > max_line_length) {
        LOG("\t\thosts file line too long!\n");
        return;
    }
    const auto address = next_address(line);
    if (const std::string_view name = next_word(line); address && !name.empty())
        dns.hosts.push_back({std::string(name), *address, instant::max()});
}

void remember(resolver& dns, std::string_view name, in_addr address) {
    if (resolver_lookup(dns, name))
        return;
    if (dns.cache.size() == resolver_max_answers)
        dns.cache.erase(dns.cache.begin());
    dns.cache.push_back({std::string(name), address, platform::now() + answer_lifetime});
}

platform::unique_fd open_socket() {
    return platform::unique_fd(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

void send_query(int fd, std::string_view query, const sockaddr* server, socklen_t length) {
    if (TEMP_FAILURE_RETRY(sendto(fd, query.data(), query.size(), 0, server, length)) < 0)
        LOG("\n\tsend error:%s\n", strerror(errno));
}

// Nothing unless the datagram is an answer from one of our name servers. It stays out of gs_buffer, which
// the caller of a blocking look-up may still be reading.
std::optional<dns_answer> receive_answer(const resolver& dns, int fd) {
    std::array<char, max_answer_size> buffer;
    sockaddr_in source{};
    socklen_t length = sizeof source;
    const ssize_t size =
        TEMP_FAILURE_RETRY(recvfrom(fd, buffer.data(), buffer.size(), 0, as_sockaddr(source), &length));
    if (size < 0)
        LOG("\n\trecv error:%s\n", strerror(errno));
    if (size == 0)
        LOG("\t\trecv 0 byte!\n");
    const auto is_source = [&](const sockaddr_in& server) { return server == source; };
    if (size <= 0 || std::none_of(dns.name_servers.begin(), dns.name_servers.end(), is_source))
        return std::nullopt;
    return dns_parse_answer({buffer.data(), static_cast<size_t>(size)});
}

void resolv_send(ksock& sock) {
    const auto query = klist_pop(sock.send_queue);
    send_query(sock.fd.get(), query->data, as_sockaddr(query->address), query->address_length);
}

void resolv_recv(ksock& sock) {
    auto& dns = obj_parent<resolver>(sock);
    const auto answer = receive_answer(dns, sock.fd.get());
    if (!answer)
        return;
    const auto is_named = [&](const wait_item& wait) { return dns_answer_names(*answer, wait.name); };
    // The ID of a query for one name does not vouch for an answer about another.
    if (!klist_search_ex(
            dns.waits, [&](const wait_item& wait) { return wait.query_id == answer->id && is_named(wait); }))
        return;
    while (const auto wait = klist_remove_get(dns.waits, is_named)) {
        remember(dns, wait->name, answer->address);
        wait->callback(answer->address);
    }
}

void resolv_error(ksock&) {}

void wait_item_do(resolver& dns, wait_item& wait) {
    if (std::exchange(wait.sent, true))
        return;
    if (const auto query = dns_build_query(wait.name)) {
        wait.query_id = query->id;
        for (const sockaddr_in& server : dns.name_servers)
            ksock_sendto(dns.sockets, dns.fd, query->datagram, server);
    }
}

void give_up_oldest_wait(resolver& dns) { klist_pop(dns.waits)->callback(std::nullopt); }

// Waits of less patience may expire before older ones.
void give_up_expired_waits(resolver& dns, instant now) {
    const auto has_expired = [now](const wait_item& item) { return item.expiry < now; };
    while (const auto wait = klist_remove_get(dns.waits, has_expired))
        wait->callback(std::nullopt);
}

instant next_wait_expiry(const resolver& dns) {
    instant next = instant::max();
    for (const wait_item& wait : dns.waits)
        next = std::min(next, wait.expiry);
    return next;
}

// False once the deadline has passed, however much keeps arriving.
bool await_datagram(int fd, instant deadline) {
    pollfd entry{.fd = fd, .events = POLLIN, .revents = 0};
    const int ready = platform::now() < deadline
                          ? TEMP_FAILURE_RETRY(poll(&entry, 1, platform::timeout_until(deadline)))
                          : 0;
    if (ready < 0)
        LOG("\n\tpoll error:%s\n", strerror(errno));
    if (ready == 0)
        LOG("\t\t resolve timeout\n");
    return ready > 0;
}

resolver_callback send_buf_resolv(resolver& dns, obj_ref<ksock> sock, std::string_view data, uint16_t port) {
    return [&dns, sock = std::move(sock), parked = std::string(data), port](std::optional<in_addr> address) {
        if (address && sock)
            ksock_sendto(dns.sockets, sock->fd.get(), parked, make_sockaddr_in(*address, port));
    };
}

} // namespace

bool resolver_start(resolver& dns, const std::string& config_path,
                    const std::optional<std::string>& hosts_path) {
    const auto config = platform::read_file(config_path);
    if (!config) {
        LOG("\n\topen config file error:%s", strerror(errno));
        return false;
    }
    for (const auto line : platform::split(*config, '\n')) {
        if (dns.name_servers.size() < max_name_servers)
            add_name_server(dns, line);
    }

    const auto hosts = hosts_path ? platform::read_file(*hosts_path) : "";
    if (!hosts) {
        LOG("\n\topen hosts file error:%s\n", strerror(errno));
        return false;
    }
    for (const auto line : platform::split(*hosts, '\n'))
        add_host(dns, line);

    platform::unique_fd fd = open_socket();
    if (!fd) {
        LOG("\t\tcreate resolver socket error!\n");
        return false;
    }
    dns.fd = fd.get();
    ksock_register(dns.sockets, std::move(fd), {resolv_send, resolv_recv, resolv_error}, dns);
    return true;
}

std::optional<in_addr> resolver_lookup(const resolver& dns, std::string_view name) {
    if (const auto address = parse_dotted(name))
        return address;
    for (const auto* items : {&dns.hosts, &dns.cache}) {
        for (const lookup_item& item : *items) {
            if (item.name == name)
                return item.address;
        }
    }
    return std::nullopt;
}

void resolver_go(resolver& dns, std::string_view name, resolver_callback callback, seconds patience) {
    klist_push_back(dns.waits, std::make_unique<wait_item>(wait_item{std::string(name), std::move(callback),
                                                                     platform::now() + patience}));
    if (dns.waits.size() > resolver_max_waits)
        give_up_oldest_wait(dns);
}

std::optional<in_addr> resolver_instant_go(resolver& dns, std::string_view name, seconds timeout) {
    if (const auto known = resolver_lookup(dns, name))
        return known;
    const auto query = dns_build_query(std::string(name));
    if (!query)
        return std::nullopt;
    const platform::unique_fd fd = open_socket();
    if (!fd) {
        LOG("\n\tsocket create error:%s\n", strerror(errno));
        exit(-1);
    }

    for (const sockaddr_in& server : dns.name_servers)
        send_query(fd.get(), query->datagram, as_sockaddr(server), sizeof server);
    for (const instant deadline = platform::now() + timeout; await_datagram(fd.get(), deadline);) {
        const auto answer = receive_answer(dns, fd.get());
        if (answer && answer->id == query->id && dns_answer_names(*answer, name)) {
            remember(dns, name, answer->address);
            return answer->address;
        }
    }
    return std::nullopt;
}

void resolver_run(resolver& dns) {
    const instant now = platform::now();
    while (!dns.cache.empty() && dns.cache.front().expiry < now)
        dns.cache.erase(dns.cache.begin());
    give_up_expired_waits(dns, now);
    for (wait_item& wait : dns.waits)
        wait_item_do(dns, wait);
}

int resolver_get_timeout(const resolver& dns) {
    if (!dns.waits.empty() && !klist_last(dns.waits)->sent)
        return 0;
    const instant next =
        std::min(next_wait_expiry(dns), dns.cache.empty() ? instant::max() : dns.cache.front().expiry);
    return next == instant::max() ? -1 : platform::timeout_until(next);
}

bool ksock_dns_sendto(resolver& dns, int fd, std::string_view data, const host_port& destination) {
    ksock* sock = ksock_find(dns.sockets, fd);
    if (!sock) {
        LOG("\n\tsock = %d not found!\n", fd);
        return false;
    }
    if (const auto address = resolver_lookup(dns, destination.host))
        return ksock_sendto(dns.sockets, fd, data, make_sockaddr_in(*address, destination.port));
    resolver_go(dns, destination.host, send_buf_resolv(dns, sock, data, destination.port));
    return true;
}

} // namespace quorin
