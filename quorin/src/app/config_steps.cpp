#include "app/config_steps.h"

#include "media/codec_map.h"
#include "platform/paths.h"
#include "platform/syscfg.h"
#include "platform/text.h"

namespace quorin {
namespace {

constexpr int t38_lines = 2;

int expiry_or(std::string_view text, int usual) {
    const int value = platform::to_int(text);
    return value != 0 ? value : usual;
}

} // namespace

std::string agent_toupper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

std::optional<std::string> configured_user_agent(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    return agent_toupper(std::string(text));
}

void complete_servers(std::string& server, std::string& proxy) {
    if (server.empty())
        server = proxy;
    if (proxy.empty())
        proxy = server;
}

void complete_servers(phone& ph) {
    complete_servers(ph.server, ph.proxy);
    if (ph.domain.empty())
        ph.domain = platform::before(ph.server, ':');
}

std::string own_p2p_address() {
    const std::string address = platform::getsyscfg("@eth0_ip").value_or("");
    return address.empty() ? "127.0.0.1" : address;
}

std::unique_ptr<line> line_create(group& grp, int index) {
    auto ln = std::make_unique<line>(grp);
    ln->line_id = index + 1;
    ln->mg_addr = platform::phone_path(platform::format("/tmp/mg%d", index));
    ln->ui_peer = platform::phone_path(platform::format("/tmp/.oskel%d", index));
    ln->ui_path = platform::phone_path(platform::format("/tmp/.oskel_cli%d", index));
    ln->t38_enabled = gi_t38 && index < t38_lines;
    return ln;
}

void add_binding(alias& account, int id, const cmd_config::binding& given) {
    if (!given.number || given.number->empty())
        return;
    contact& binding = klist_push_back(account.contacts, std::make_unique<contact>(account));
    binding.id = id;
    binding.user_id = *given.number;
    binding.display_name = given.display_name.value_or("");
    binding.login = given.login.value_or("");
    binding.password = given.password.value_or("");
    account.current_binding = klist_first(account.contacts);
}

void add_p2p_binding(alias& account) {
    add_binding(account, 0,
                {.number = own_p2p_address(), .display_name = "P2P", .login = {}, .password = {}});
}

void set_expiries(alias& account, std::string_view registration, std::string_view subscription) {
    account.expires = account.configured_expires = expiry_or(registration, default_register_expires);
    account.subscribe_expires = account.configured_subscribe_expires =
        expiry_or(subscription, default_subscribe_expires);
}

void add_account(group& grp, std::unique_ptr<alias> account) {
    if (gi_alias_codec)
        alias_media_init(*account);
    klist_push_back(grp.aliases, std::move(account));
}

} // namespace quorin
