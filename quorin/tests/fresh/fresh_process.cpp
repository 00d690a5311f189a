// Every test of a quorin suite starts from the process-wide state that the first one found, whichever ran
// before it: the option globals, the SIP timer settings, the codec map, the line table and the environment.
// CTest runs each test in a process of its own; a suite run by hand, filtered or shuffled, gives the same,
// also with its standard error on /dev/null: the tests that read the log catch it wherever it went.
//
// A global that is added to the agent goes into `process_settings` below.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <tuple>

#include "core/log.h"
#include "core/options.h"
#include "media/call_sdp.h"
#include "media/codec_map.h"
#include "model/line.h"
#include "net/ciphers.h"
#include "net/srv.h"
#include "stack/transaction.h"
#include "stack/uri.h"

namespace quorin {
namespace {

// Globals, and the values that they had when it was made.
template <typename... T>
class snapshot {
public:
    explicit snapshot(T&... globals) : globals_(globals...), values_(globals...) {}

    void restore() { globals_ = values_; }

private:
    std::tuple<T&...> globals_;
    std::tuple<T...> values_;
};

auto process_settings() {
    return snapshot(
        // core/options.h
        gi_syscfg_type, gi_user_agent, gi_old_ui, gi_no_ui, gi_omode, gi_pound_key_as_digit,
        gi_virtual_rb_tone, gi_lc_music_on_hold, gi_dial_on_hold, gi_mdebug_p, gi_is_waiting, gi_dispatch,
        gi_pending_lbc, gi_default_line, gi_user_type, gi_early_media, gi_link_test, gi_max_pending_call,
        gi_mul_svr, gi_mul_num, gi_backup_svr, gi_pmode, gi_reg_send_star, gi_reg_mode, gi_exp_mode,
        gi_login_logout, gi_ignore_reg_409, gi_update_system_time, gi_register_retry_interval, gi_p2p,
        gi_dtmf_pt, gi_outband_dtmf_type, gi_ptime, gi_t38, gi_alias_codec, gi_invite_non_sdp, gi_spam_filter,
        gi_no_keepalive, gi_is_stun, gi_tos, gi_ignore_contact, gi_disable_route_field, gi_srv, gi_fast_crypt,
        gi_rc4_crypt, gs_rc4_key, gi_wh482_crypt, gi_wh482_crypt_t, gi_wh482_crypt_l, gi_vos_crypt,
        gi_olm_crypt, unanswer_exp, unanswer_fw_exp, gi_caller_drop_call_exp, keepalive_exp,
        // the other floors
        retransmit_t1, retransmit_t2, invite_ts_exp, non_invite_ts_exp, osip_pound_as_alphanum,
        fast_crypt_key, SRV_RECORD, mg_map, gi_set_ptime, line_state_handle);
}

using settings = decltype(process_settings());

std::vector<std::string> environment() {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable)
        variables.emplace_back(*variable);
    return variables;
}

void restore(const std::vector<std::string>& variables) {
    clearenv();
    for (const std::string& variable : variables) {
        const size_t equals = variable.find('=');
        setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
}

// Takes its snapshot once the program runs, when the globals of every unit have been made and before any
// test has changed them.
class fresh_process final : public testing::EmptyTestEventListener {
    void OnTestProgramStart(const testing::UnitTest&) override {
        settings_.emplace(process_settings());
        environment_ = environment();
    }

    void OnTestStart(const testing::TestInfo&) override {
        settings_->restore();
        restore(environment_);
    }

    std::optional<settings> settings_;
    std::vector<std::string> environment_;
};

const bool installed = [] {
    log_follow_moves();
    testing::UnitTest::GetInstance()->listeners().Append(new fresh_process);
    return true;
}();

} // namespace
} // namespace quorin
