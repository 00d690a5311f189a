#include <map>

#include "app/config.h"
#include "app/config_steps.h"
#include "platform/text.h"

namespace quorin {
namespace {

using platform::format;
using platform::to_int;

constexpr int max_accounts = 18;
constexpr int first_dynamic_payload = 96;

// The groups that the keys name, by number. Only those with a line and an account are kept in the end.
struct group_table {
    phone& owner;
    int count;
    std::map<int, std::unique_ptr<group>> made = {};
};

// Null for a number that is no group's.
group* group_numbered(group_table& groups, int number) {
    if (number < 0 || number >= groups.count)
        return nullptr;
    auto& grp = groups.made[number];
    if (!grp)
        grp = std::make_unique<group>(groups.owner);
    return grp.get();
}

// An empty value counts as none.
std::string text_or(const std::string& key, std::string_view otherwise = "") {
    std::string value = getcfg(key).value_or("");
    return value.empty() ? std::string(otherwise) : std::move(value);
}

void read_number(const std::string& key, auto& setting) {
    if (const auto value = getcfg(key))
        setting = to_int(*value);
}

void log_key(const std::string& key, const std::string& value) {
    LOG("\n\t\x1b[1;31m%s=%s\n\x1b[m", key.c_str(), value.c_str());
}

void read_switches(phone& ph) {
    if (getcfg("INBAND_DTMF") != "1")
        read_number("SIP_OUTBAND_DTMF_TYPE", gi_outband_dtmf_type);
    if (const auto payload = getcfg("DTMF_PAYLOAD_TYPE"))
        gi_dtmf_pt = std::max(to_int(*payload), first_dynamic_payload);
    read_number("SIP_MWI", ph.mwi);
    read_number("POUND_KEY_AS_DIGIT", gi_pound_key_as_digit);
    if (getcfg("SIP_P2P_ENABLE") == "1")
        gi_p2p = P2P_WITH_SERVER;
    if (getcfg("SIP_VIRTUAL_RB_TONE") == "1")
        gi_virtual_rb_tone = true;
    if (const auto vendor = gi_user_agent ? getcfg("VENID") : std::nullopt; vendor && !vendor->empty()) {
        ph.user_agent = configured_user_agent(*vendor);
        LOG("\n\t\x1b[1;31muser agent: %s\n\x1b[m", ph.user_agent->c_str());
    }
}

void read_addresses(phone& ph) {
    ph.server = text_or("SIP_REGISTRAR");
    ph.proxy = text_or("SIP_PROXY");
    ph.domain = text_or("SIP_HOME_DOMAIN");
    complete_servers(ph);
    if (text_or("SIP_NAT_TRAVERSAL", "STUN") == "STUN")
        ph.stun_server = text_or("SIP_STUN_SERVER");
    gi_is_stun = !ph.stun_server.empty();
    ph.client = text_or("SIP_PORTFWD_GW");
    ph.portfwd_enabled = !ph.client.empty();
    ph.local_port = static_cast<uint16_t>(to_int(text_or("SIP_LOCAL_PORT", "5060")));
    LOG("\n\tSIP_LOCAL_IP:%s SIP_LOCAL_PORT:%d\n", ph.client.c_str(), ph.local_port);
}

// False at the first line without a group.
bool read_line(group_table& groups, int index) {
    const std::string prefix = format("SIP_LINE%d_", index);
    const std::string number = text_or(prefix + "GROUP", std::to_string(index));
    log_key(prefix + "GROUP", number);
    group* grp = group_numbered(groups, to_int(number));
    if (!grp)
        return false;
    line& ln = klist_push_back(grp->lines, line_create(*grp, index));
    ln.mg_addr = text_or(prefix + "MG", ln.mg_addr);
    ln.ui_peer = text_or(prefix + "UI", ln.ui_peer);
    ln.ui_path = text_or(prefix + "UI_CLI", ln.ui_path);
    LOG("\n\tline ui cli%d:%s\n", index, ln.ui_path.c_str());
    return true;
}

bool read_bindings(alias& account, const std::string& prefix) {
    for (int id = 0; id < max_bindings; ++id) {
        const auto key = [&](const char* name) {
            return getcfg(prefix + name + (id == 0 ? "" : format("_%d", id + 1)));
        };
        if (const auto number = key("DIAL_DIGITS"))
            add_binding(account, id, {number, key("DISPLAY_NAME"), key("LOGIN"), key("PASSWD")});
    }
    if (account.contacts.empty())
        LOG("\t\tno dial digit error!\n");
    return !account.contacts.empty();
}

bool read_servers(alias& account, const std::string& prefix) {
    account.server = text_or(prefix + "SERVER");
    account.proxy = text_or(prefix + "PROXY");
    complete_servers(account.server, account.proxy);
    if (account.server.empty()) {
        account.server = phone_of(account).server;
        account.proxy = phone_of(account).proxy;
    }
    if (account.server.empty()) {
        LOG("\t\talias proxy or server not  set \n");
        return false;
    }
    account.s_outbound_proxy = text_or(prefix + "OUTBOUND_PROXY");
    account.domain = text_or(prefix + "HOME_DOMAIN", platform::before(account.server, ':'));
    LOG("\n\tserver:%s domain:%s proxy:%s\n", account.server.c_str(), account.domain.c_str(),
        account.proxy.c_str());
    return true;
}

// False for an account that is absent, switched off or incomplete.
bool read_account(group_table& groups, int index) {
    const std::string prefix = format("SIP_CONTACT%d_", index);
    const std::string number = text_or(prefix + "GROUP");
    if (number.empty())
        return false;
    log_key(prefix + "GROUP", number);
    group* grp = group_numbered(groups, to_int(number));
    if (!grp || getcfg(prefix + "DISABLE") == "1")
        return false;

    auto account = std::make_unique<alias>(*grp);
    if (!read_bindings(*account, prefix) || !read_servers(*account, prefix))
        return false;
    account->i_id = index;
    account->forward_type = to_int(text_or(prefix + "FORWARD_TYPE"));
    account->forward_number = text_or(prefix + "FORWARD_NUMBER");
    set_expiries(*account, text_or(prefix + "EXPIRED"), text_or(prefix + "SUBSCRIBE_EXPIRED"));
    account->call_waiting = gi_is_waiting;
    read_number(prefix + "CALL_WAIT", account->call_waiting);
    add_account(*grp, std::move(account));
    return true;
}

void add_p2p_account(group& grp) {
    auto account = std::make_unique<alias>(grp);
    add_p2p_binding(*account);
    account->server = account->proxy = account->domain = own_p2p_address();
    account->call_waiting = gi_is_waiting;
    add_account(grp, std::move(account));
    gi_no_keepalive = false;
    gi_p2p = P2P_WITHOUT_SERVER;
}

} // namespace

bool phone_set_config_from_syscfg(phone& ph) {
    read_switches(ph);
    read_addresses(ph);
    const std::string group_count = text_or("SIP_GROUP_NUM");
    if (group_count.empty()) {
        LOG("\t\tgroup num not set!\n");
        return false;
    }

    group_table groups{ph, to_int(group_count)};
    for (int index = 0; read_line(groups, index);)
        ++index;
    bool has_account = false;
    for (int index = 0; index < max_accounts; ++index)
        has_account = read_account(groups, index) || has_account;
    if (group* first = group_numbered(groups, 0); first && !has_account && gi_p2p != P2P_OFF)
        add_p2p_account(*first);

    for (auto& [number, grp] : groups.made) {
        if (!grp->lines.empty() && !grp->aliases.empty())
            klist_push(ph.groups, std::move(grp));
    }
    return true;
}

} // namespace quorin
