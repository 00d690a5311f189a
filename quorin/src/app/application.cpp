#include "app/application.h"

#include "app/config.h"
#include "app/phone_start.h"
#include "app/relay_selection.h"
#include "line/tables.h"
#include "model/ui.h"
#include "net/ciphers.h"
#include "platform/paths.h"
#include "platform/syscfg.h"
#include "sip/callbacks.h"
#include "sip/nat.h"
#include "sip/transport.h"

namespace quorin {
namespace {

constexpr seconds address_pause{2};

// Of two time-outs, where -1 is for ever.
int sooner(int a, int b) { return a < 0 || (b >= 0 && b < a) ? b : a; }

// From the store unless the environment has it: a key on the command line would show in the list of
// processes.
bool read_fast_crypt_key() {
    const std::string name = "SIP_FAST_CRYPT_KEY";
    auto text = getcfg(name);
    if (!text)
        text = platform::getsyscfg(name);
    const auto key = text ? parse_fast_key(*text) : fast_crypt_key;
    if (key)
        set_crypto_key(*key);
    else
        LOG("\t\t%s must be 32 hexadecimal digits\n", name.c_str());
    return key.has_value();
}

bool open_relay(phone& ph, const cmd_config& config) {
    if (!config.relay_server)
        return true;
    ph.relay = select_relay_server(
        *config.relay_server, static_cast<uint16_t>(config.relay_port),
        {.user = config.relay_user, .password = config.relay_passwd, .encrypt = config.relay_encrypt});
    return ph.relay.has_value();
}

bool find_address(phone& ph) {
    for (address_result result{}; (result = phone_set_addr(ph)) != address_result::found;) {
        LOG("\t\tset addr error!\n");
        if (result == address_result::no_server)
            return false;
        platform::sleep_for(address_pause);
    }
    return true;
}

void log_summary(const phone& ph, const cmd_config& config) {
    const auto shown = [](const cmd_config::text& text) { return text ? text->c_str() : ""; };
    const cmd_config::binding& first = config.bindings.front();
    LOG("\n\tServer =\t\t%s\n", ph.server.c_str());
    LOG("\n\tDomain =\t\t%s\n", shown(config.domain));
    LOG("\n\tProxy Server = \t%s\n", shown(config.proxy));
    LOG("\n\tStun Server =\t%s\n", shown(config.stun_server));
    LOG("\n\tDial Digits =\t%s\n", shown(first.number));
    LOG("\n\tUI =\t\t%s\n", shown(config.ui));
    LOG("\n\tMG =\t\t%s\n", shown(config.mg));
    LOG("\n\tClient =\t\t%s\n", ph.client.c_str());
    LOG("\n\tUser Name = \t%s\n", shown(first.login));
    LOG("\n\tDisplay = \t%s\n", shown(first.display_name));
}

// Without a server nothing registers, yet the user interface must let the user dial.
void p2p_send_dumy_login_state(const phone& ph) {
    if (gi_p2p == P2P_WITHOUT_SERVER && !ph.groups.empty())
        line_ui_cmd(*klist_first(ph.groups)->lines.begin(), "SVRD2");
}

void log_timeouts(const app& application) {
    if (!log_is_kept())
        return;
    const long stack_ms = osip_timers_gettimeout(application.phone.osip);
    LOG("\n\tosip timeout = %ld:%ld\n", stack_ms < 0 ? -1 : stack_ms / 1000,
        stack_ms < 0 ? 0 : stack_ms % 1000 * 1000);
    LOG("\n\tktimer timeout = %d\n", ktimer_get_timeout(application.timers));
}

} // namespace

bool app_init(app& application, const cmd_config& config) {
    phone& ph = application.phone;
    line_state_handle = &line_state_handle_for(gi_omode);
    phone_set_callback(ph);
    if (!resolver_start(application.resolver, platform::phone_path("/etc/resolv.conf"),
                        platform::phone_path("/etc/hosts"))) {
        LOG("\t\tresolver start error!\n");
        return false;
    }
    if (!read_fast_crypt_key() || !open_relay(ph, config))
        return false;
    const bool has_keys = gi_syscfg_type != config_source::command_line;
    if (!(has_keys ? phone_set_config_from_syscfg(ph) : phone_set_config(ph, config))) {
        LOG("\t\tapp init error!\n");
        return false;
    }
    if (!find_address(ph))
        return false;

    log_summary(ph, config);
    phone_create_socket(ph);
    phone_set_timer(ph);
    p2p_send_dumy_login_state(ph);
    transport_start_spam_filter();
    return true;
}

int app_get_timeout(const app& application) {
    return sooner(
        sooner(osip_timers_gettimeout(application.phone.osip), ktimer_get_timeout(application.timers)),
        resolver_get_timeout(application.resolver));
}

void app_turn(app& application, int max_wait_ms) {
    sip_stack& stack = application.phone.osip;
    osip_transaction_loop(stack);
    resolver_run(application.resolver);
    phone_trans_remove(stack);
    log_timeouts(application);
    ksock_run(application.sockets, sooner(app_get_timeout(application), max_wait_ms));
    osip_timers_execute(stack);
    ktimer_run(application.timers);
}

void app_run(app& application) {
    for (;;)
        app_turn(application, -1);
}

} // namespace quorin
