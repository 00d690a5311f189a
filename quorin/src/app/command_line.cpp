#include "app/command_line.h"

#include <getopt.h>

#include <vector>

#include "core/log.h"
#include "core/options.h"
#include "platform/text.h"

namespace quorin {
namespace {

using platform::to_int;
using binding = cmd_config::binding;

constexpr int any_base = 0;
constexpr int first_dynamic_payload = 96;
constexpr int default_dtmf_payload = 101;
constexpr int default_retry_interval = 10;

struct effect {
    int argument; // as getopt has it
    void (*apply)(cmd_config&, const char* value);
};

template <auto& Global, auto Value = true>
constexpr effect sets{no_argument, [](cmd_config&, const char*) { Global = Value; }};

template <auto& Global, int Base = 10>
constexpr effect number{required_argument,
                        [](cmd_config&, const char* value) { Global = to_int(value, Base); }};

template <cmd_config::text cmd_config::*Member>
constexpr effect text{required_argument,
                      [](cmd_config& config, const char* value) { config.*Member = value; }};

template <size_t Number, cmd_config::text binding::*Member>
constexpr effect of_binding{required_argument, [](cmd_config& config, const char* value) {
                                config.bindings[Number - 1].*Member = value;
                            }};

void set_new_ui(cmd_config&, const char*) {
    gi_old_ui = ui_dialect::new_ui;
    LOG("\t\t\x1b[1;31mNew UI\n\x1b[m");
}

void set_dtmf(cmd_config&, const char* value) {
    gi_dtmf_pt = to_int(value) < first_dynamic_payload ? default_dtmf_payload : to_int(value);
}

void set_pmode(cmd_config&, const char* value) {
    gi_pmode = to_int(value);
    gi_reg_send_star = gi_pmode == 1;
}

void set_agent(cmd_config& config, const char* value) {
    config.user_agent = value;
    gi_user_agent = gi_user_agent || !config.user_agent->empty();
}

void set_retry_interval(cmd_config&, const char* value) {
    gi_register_retry_interval = to_int(value) < 1 ? default_retry_interval : to_int(value);
}

void set_relay_port(cmd_config& config, const char* value) { config.relay_port = to_int(value); }
void set_relay_encrypt(cmd_config& config, const char*) { config.relay_encrypt = true; }
void set_rc4_key(cmd_config&, const char* value) { gs_rc4_key = value; }

constexpr const char* short_option_letters = "s:x:u:n:l:p:f:t:e:r:";

constexpr std::pair<char, effect> short_options[] = {
    {'s', text<&cmd_config::server>},         {'x', text<&cmd_config::stun_server>},
    {'u', of_binding<1, &binding::number>},   {'n', of_binding<1, &binding::display_name>},
    {'l', of_binding<1, &binding::login>},    {'p', of_binding<1, &binding::password>},
    {'f', text<&cmd_config::forward_number>}, {'t', text<&cmd_config::forward_type>},
    {'e', text<&cmd_config::expires>},        {'r', number<gi_disable_route_field, any_base>},
};

// The order counts: an abbreviation may stand for the first option that it fits.
constexpr std::pair<const char*, effect> long_options[] = {
    {"ui", text<&cmd_config::ui>},
    {"mg", text<&cmd_config::mg>},
    {"oldui", sets<gi_old_ui, ui_dialect::old_ui>},
    {"lport", text<&cmd_config::local_port>},
    {"envcfg", sets<gi_syscfg_type, config_source::environment>},
    {"syscfg", sets<gi_syscfg_type, config_source::store>},
    {"proxy", text<&cmd_config::proxy>},
    {"domain", text<&cmd_config::domain>},
    {"newui", {no_argument, set_new_ui}},
    {"dtmf", {required_argument, set_dtmf}},
    {"nowait", sets<gi_is_waiting, false>},
    {"obdproxy", text<&cmd_config::outbound_proxy>},
    {"spam", sets<gi_spam_filter>},
    {"mwi", text<&cmd_config::mwi>},
    {"mode", number<gi_omode>},
    {"obddtmf", number<gi_outband_dtmf_type>},
    {"portfwd", text<&cmd_config::portfwd>},
    {"pkey", sets<gi_pound_key_as_digit>},
    {"noalive", sets<gi_no_keepalive>},
    {"ptime", number<gi_ptime>},
    {"pmode", {required_argument, set_pmode}},
    {"agent", {required_argument, set_agent}},
    {"tos", number<gi_tos, any_base>},
    {"relay-server", text<&cmd_config::relay_server>},
    {"relay-port", {required_argument, set_relay_port}},
    {"relay-user", text<&cmd_config::relay_user>},
    {"relay-passwd", text<&cmd_config::relay_passwd>},
    {"relay-encrypt", {no_argument, set_relay_encrypt}},
    {"retrieve-disable", {no_argument, [](cmd_config&, const char*) {}}},
    {"update-systime", sets<gi_update_system_time>},
    {"rereg-inval", {required_argument, set_retry_interval}},
    {"p2p", sets<gi_p2p, P2P_WITH_SERVER>},
    {"vrb", sets<gi_virtual_rb_tone>},
    {"rc4-crypt", sets<gi_rc4_crypt>},
    {"rc4-key", {required_argument, set_rc4_key}},
    {"no-ui", sets<gi_no_ui>},
    {"backup_svr", sets<gi_backup_svr>},
    {"ignore_contact", sets<gi_ignore_contact>},
    {"fast-crypt", sets<gi_fast_crypt>},
    {"mul-svr", sets<gi_mul_svr>},
    {"t38", sets<gi_t38>},
    {"subscribe-expiry", text<&cmd_config::subscribe_expires>},
    {"dnssrv-enable", sets<gi_srv>},
    {"music-on-hold", number<gi_lc_music_on_hold>},
    {"dispatch", sets<gi_dispatch>},
    {"reg_409_ignore", sets<gi_ignore_reg_409>},
    {"u1", of_binding<1, &binding::number>},
    {"u2", of_binding<2, &binding::number>},
    {"u3", of_binding<3, &binding::number>},
    {"u4", of_binding<4, &binding::number>},
    {"l1", of_binding<1, &binding::login>},
    {"l2", of_binding<2, &binding::login>},
    {"l3", of_binding<3, &binding::login>},
    {"l4", of_binding<4, &binding::login>},
    {"p1", of_binding<1, &binding::password>},
    {"p2", of_binding<2, &binding::password>},
    {"p3", of_binding<3, &binding::password>},
    {"p4", of_binding<4, &binding::password>},
    {"n1", of_binding<1, &binding::display_name>},
    {"n2", of_binding<2, &binding::display_name>},
    {"n3", of_binding<3, &binding::display_name>},
    {"n4", of_binding<4, &binding::display_name>},
    {"mul-num", sets<gi_mul_num>},
    {"alias-codec", sets<gi_alias_codec>},
    {"pending-lbc", sets<gi_pending_lbc>},
    {"df-line", number<gi_default_line>},
    {"user-type", number<gi_user_type>},
    {"login-logout", sets<gi_login_logout>},
    {"reg-mode", number<gi_reg_mode>},
    {"exp-mode", number<gi_exp_mode>},
    {"link-test", sets<gi_link_test>},
    {"wh482-crypt", sets<gi_wh482_crypt>},
    {"wh482-crypt-type", number<gi_wh482_crypt_t>},
    {"wh482-crypt-dep", number<gi_wh482_crypt_l>},
    {"vos-crypt", sets<gi_vos_crypt>},
    {"olm-crypt", sets<gi_olm_crypt>},
    {"dial-on-hold", number<gi_dial_on_hold>},
    {"early-media", sets<gi_early_media>},
};

} // namespace

cmd_config parse_cmd(int argc, char** argv) {
    std::vector<option> table;
    for (const auto& [name, does] : long_options)
        table.push_back({.name = name, .has_arg = does.argument, .flag = nullptr, .val = 0});
    table.push_back({});

    cmd_config config;
    optind = 0;
    for (int index = 0, found = 0;
         (found = getopt_long(argc, argv, short_option_letters, table.data(), &index)) != -1;) {
        if (found == 0)
            long_options[index].second.apply(config, optarg);
        for (const auto& [letter, does] : short_options) {
            if (found == letter)
                does.apply(config, optarg);
        }
    }
    return config;
}

} // namespace quorin
