// The process-wide settings. Start-up fills them from the command line and the configuration keys. Each one
// is also named in quorin/tests/fresh, which puts it back as it was before every test.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quorin {

enum class ui_dialect { standard, old_ui, new_ui };
enum class config_source { command_line, environment, store };

// Configuration
inline config_source gi_syscfg_type = config_source::command_line; // --envcfg, --syscfg
inline bool gi_user_agent = false;                                 // --agent, with a text

// A configuration key, from the source in force. The command line has no keys.
std::optional<std::string> getcfg(const std::string& key);

// User interface and lines
inline ui_dialect gi_old_ui = ui_dialect::standard; // --oldui, --newui
inline bool gi_no_ui = false;                       // --no-ui
inline int gi_omode = 0;                            // --mode
inline bool gi_pound_key_as_digit = false;          // --pkey
inline bool gi_virtual_rb_tone = false;             // --vrb
inline bool gi_lc_music_on_hold = true;             // --music-on-hold
inline bool gi_dial_on_hold = true;                 // --dial-on-hold
inline bool gi_mdebug_p = false;                    // the command "mdebug"

// Incoming calls
inline bool gi_is_waiting = true;   // --nowait
inline bool gi_dispatch = false;    // --dispatch
inline bool gi_pending_lbc = false; // --pending-lbc
inline int gi_default_line = 0;     // --df-line
inline int gi_user_type = 0;        // --user-type
inline bool gi_early_media = false; // --early-media
inline bool gi_link_test = false;   // --link-test
inline size_t gi_max_pending_call = 2;

// Accounts and registration
inline bool gi_mul_svr = false;             // --mul-svr
inline bool gi_mul_num = false;             // --mul-num
inline bool gi_backup_svr = false;          // --backup_svr
inline int gi_pmode = 0;                    // --pmode
inline bool gi_reg_send_star = false;       // --pmode 1, until the first registration
inline int gi_reg_mode = 0;                 // --reg-mode
inline int gi_exp_mode = 0;                 // --exp-mode
inline bool gi_login_logout = false;        // --login-logout
inline bool gi_ignore_reg_409 = false;      // --reg_409_ignore
inline bool gi_update_system_time = false;  // --update-systime
inline int gi_register_retry_interval = 10; // --rereg-inval, in seconds

enum p2p_mode { P2P_OFF, P2P_WITH_SERVER, P2P_WITHOUT_SERVER };
inline p2p_mode gi_p2p = P2P_OFF; // --p2p

// Media
inline int gi_dtmf_pt = 101;          // --dtmf
inline int gi_outband_dtmf_type = 0;  // --obddtmf
inline int gi_ptime = -1;             // --ptime
inline bool gi_t38 = false;           // --t38
inline bool gi_alias_codec = false;   // --alias-codec
inline bool gi_invite_non_sdp = true; // despite the name: our INVITEs carry an offer

// Transport
inline bool gi_spam_filter = false;         // --spam
inline bool gi_no_keepalive = false;        // --noalive
inline bool gi_is_stun = false;             // a STUN server is configured
inline int gi_tos = 0;                      // --tos
inline bool gi_ignore_contact = false;      // --ignore_contact
inline bool gi_disable_route_field = false; // -r
inline bool gi_srv = false;                 // --dnssrv-enable, which has no effect

// Signalling ciphers
inline bool gi_fast_crypt = false;  // --fast-crypt
inline bool gi_rc4_crypt = false;   // --rc4-crypt
inline std::string gs_rc4_key;      // --rc4-key
inline bool gi_wh482_crypt = false; // --wh482-crypt
inline int gi_wh482_crypt_t = 1;    // --wh482-crypt-type
inline int gi_wh482_crypt_l = 40;   // --wh482-crypt-dep
inline bool gi_vos_crypt = false;   // --vos-crypt
inline bool gi_olm_crypt = false;   // --olm-crypt

// Times, always from the configuration store
inline std::chrono::milliseconds unanswer_exp{180'000};      // "UNANSWER_EXP"
inline std::chrono::milliseconds unanswer_fw_exp{30'000};    // "UNANSWER_FW_EXP"
inline std::chrono::milliseconds gi_caller_drop_call_exp{0}; // "CALLEE_UNANSWER_EXP"; 0 is off
inline std::chrono::seconds keepalive_exp{10};               // "SIP_KEEPALIVE_INTERVAL"

} // namespace quorin
