#include "sip/nat.h"

#include "core/options.h"
#include "media/gateway_link.h"
#include "model/app.h"
#include "platform/text.h"
#include "sip/registration.h"
#include "sip/subscription.h"

namespace quorin {
namespace {

using namespace std::string_view_literals;

constexpr seconds first_stun_interval{3};
constexpr seconds stun_interval{30};
constexpr seconds relay_keepalive_interval{30};
constexpr auto nat_keepalive = "\r\n\0"sv;

void start_groups(phone& ph) {
    for (group& grp : ph.groups) {
        group_connect_mg(grp);
        group_register(grp);
        if (ph.mwi)
            group_subscriber(grp);
    }
}

int phone_stun(phone& ph) {
    LOG("\t\tstun msg sending!\n");
    const host_port server = split_host_port(ph.stun_server, stun_port);
    LOG("\n\tSTUN server:%s, gs_buffer:%s\n", ph.stun_server.c_str(), server.host.c_str());
    const stun_message request = stunBuildReqSimple("", false, false, 0);
    ph.stun_request_id = request.header.id;
    ksock_dns_sendto(app_of(ph).resolver, ph.sip_fd, stunEncodeMessage(request, "", true), server);
    return KTIMER_REPEAT;
}

std::optional<stun_address> mapped_address_in(const phone& ph, std::string_view datagram) {
    const auto answer = ph.stun_request_id ? stunParseMessage(datagram, false) : std::nullopt;
    if (!answer || answer->header.type != stun_binding_response || answer->header.id != ph.stun_request_id)
        return std::nullopt;
    return answer->mapped_address;
}

void set_contact_address(phone& ph, stun_address mapped) {
    const std::string host = dotted({htonl(mapped.address)});
    LOG("\n\tclient addr:%p\n", static_cast<const void*>(ph.client.data()));
    ph.local_port = mapped.port;
    ph.client = mapped.port == default_sip_port ? host : platform::format("%s:%d", host.c_str(), mapped.port);
    LOG("\n\tNAT IP:%s:%d\n", host.c_str(), mapped.port);
}

// In whole seconds. The last keepalive left a moment after its check, so by a finer measure the socket would
// never have been quiet for long enough at the next one.
seconds quiet_time(const phone& ph) {
    return std::chrono::floor<seconds>(platform::now()) - std::chrono::floor<seconds>(ph.last_activity);
}

void send_keepalives(phone& ph) {
    for (const group& grp : ph.groups) {
        for (const alias& account : grp.aliases) {
            if (!account.server.empty())
                ksock_dns_sendto(app_of(ph).resolver, ph.sip_fd, nat_keepalive,
                                 split_host_port(account.server, default_sip_port));
        }
    }
}

int phone_check_keepalive(phone& ph) {
    if (gi_no_keepalive) {
        LOG("\t\tno keepalive!\n");
    } else if (quiet_time(ph) < keepalive_exp) {
        LOG("\t\tno need to keepalive!\n");
    } else {
        LOG("\t\tUDP keepalive!\n");
        send_keepalives(ph);
        phone_keepalive(ph);
    }
    return KTIMER_REPEAT;
}

// A tunnel is only made at start-up, so the way to a new one is to be started again.
int phone_relay(phone& ph) {
    if (!relay_keepalive(*ph.relay)) {
        LOG_FAILED();
        exit(-1);
    }
    return KTIMER_REPEAT;
}

} // namespace

void phone_set_timer(phone& ph) {
    ktimer& timers = timers_of(ph);
    ktimer_set(timers, keepalive_exp, phone_check_keepalive, ph);
    if (ph.stun_server.empty())
        start_groups(ph);
    else
        ktimer_set(timers, first_stun_interval, phone_stun, ph);
    if (ph.relay)
        ktimer_set(timers, relay_keepalive_interval, phone_relay, ph);
}

void phone_keepalive(phone& ph) { ph.last_activity = platform::now(); }

bool transport_stun_filter(phone& ph, std::string_view datagram) {
    const auto mapped = mapped_address_in(ph, datagram);
    if (mapped)
        set_contact_address(ph, *mapped);
    LOG_CHECKPOINT();
    if (mapped && !std::exchange(ph.g_stun_ok, true)) {
        ktimer_restart(timers_of(ph), stun_interval, phone_stun, ph);
        start_groups(ph);
    }
    return mapped.has_value();
}

} // namespace quorin
