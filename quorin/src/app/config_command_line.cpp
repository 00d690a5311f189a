#include <sys/stat.h>

#include "app/config.h"
#include "app/config_steps.h"
#include "platform/text.h"

namespace quorin {
namespace {

using platform::to_int;

constexpr std::string_view line_index = "%d";

bool set_servers(phone& ph, const cmd_config& config) {
    ph.server = config.server.value_or("");
    ph.proxy = config.proxy.value_or("");
    ph.domain = config.domain.value_or("");
    ph.outbound_proxy = config.outbound_proxy.value_or("");
    if (ph.server.empty() && ph.proxy.empty()) {
        if (gi_p2p == P2P_OFF) {
            LOG("\t\t\x1b[1;31mserver not set!\n\x1b[m");
            return false;
        }
        ph.server = own_p2p_address();
        gi_p2p = P2P_WITHOUT_SERVER;
        gi_no_keepalive = true;
    }
    complete_servers(ph);
    return true;
}

bool add_fixed_line(group& grp, const cmd_config& config) {
    LOG_CHECKPOINT();
    if (!config.mg) {
        LOG("\t\tno mg error!\n");
        return false;
    }
    line& ln = klist_push(grp.lines, line_create(grp, 0));
    ln.line_id = 0;
    ln.t38_enabled = false;
    ln.ui_peer = config.ui.value_or("");
    ln.mg_addr = *config.mg;
    return true;
}

bool is_socket(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

bool serves_one_line(const cmd_config::text& pattern) {
    return pattern && pattern->find(line_index) == std::string::npos;
}

// There is a line for as long as both of its sockets exist.
void probe_lines(group& grp, const cmd_config& config) {
    int& count = phone_of(grp).line_count;
    do {
        auto ln = line_create(grp, count);
        if (config.mg)
            ln->mg_addr = platform::replace_all(*config.mg, line_index, std::to_string(count));
        if (config.ui)
            ln->ui_peer = platform::replace_all(*config.ui, line_index, std::to_string(count));
        if (!is_socket(ln->mg_addr) || !is_socket(ln->ui_peer)) {
            LOG_CHECKPOINT();
            break;
        }
        klist_push(grp.lines, std::move(ln));
        ++count;
    } while (!serves_one_line(config.mg) && !serves_one_line(config.ui));

    if (count == 0) {
        LOG("\t\tline create error, no line created!\n");
        LOG_CHECKPOINT();
        exit(-1);
    }
}

bool add_the_account(group& grp, const cmd_config& config) {
    auto account = std::make_unique<alias>(grp);
    for (int id = 0; id < max_bindings; ++id)
        add_binding(*account, id, config.bindings[static_cast<size_t>(id)]);
    if (account->contacts.empty() && gi_p2p == P2P_OFF) {
        LOG("\t\tno dial digits!\n");
        return false;
    }
    if (account->contacts.empty())
        add_p2p_binding(*account);

    const phone& ph = phone_of(grp);
    account->server = ph.server;
    account->proxy = ph.proxy;
    account->domain = ph.domain;
    account->s_outbound_proxy = ph.outbound_proxy;
    account->call_waiting = gi_is_waiting;
    account->forward_number = config.forward_number.value_or("");
    account->forward_type = to_int(config.forward_type.value_or(""));
    set_expiries(*account, config.expires.value_or(""), config.subscribe_expires.value_or(""));
    add_account(grp, std::move(account));
    return true;
}

} // namespace

bool phone_set_config(phone& ph, const cmd_config& config) {
    ph.user_agent = configured_user_agent(config.user_agent.value_or(""));
    ph.stun_server = config.stun_server.value_or("");
    gi_is_stun = !ph.stun_server.empty();
    ph.client = config.portfwd.value_or("");
    ph.portfwd_enabled = !ph.client.empty();
    if (config.local_port)
        ph.local_port = static_cast<uint16_t>(to_int(*config.local_port));
    ph.mwi = to_int(config.mwi.value_or("")) != 0;
    if (!set_servers(ph, config))
        return false;

    auto grp = std::make_unique<group>(ph);
    if (!gi_no_ui)
        probe_lines(*grp, config);
    else if (!add_fixed_line(*grp, config))
        return false;
    if (!add_the_account(*grp, config))
        return false;
    klist_push(ph.groups, std::move(grp));
    return true;
}

} // namespace quorin
