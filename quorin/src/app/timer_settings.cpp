#include "app/timer_settings.h"

#include <climits>

#include "core/options.h"
#include "platform/syscfg.h"
#include "platform/text.h"
#include "stack/transaction.h"
#include "stack/uri.h"

namespace quorin {
namespace {

constexpr int ms_per_second = 1000;

// Nothing for a key that is absent or empty; the fallback for a value outside the range.
std::optional<int> read_number(const char* key, int lowest, int highest, int fallback) {
    const std::string text = platform::getsyscfg(key).value_or("");
    if (text.empty())
        return std::nullopt;
    const int value = platform::to_int(text, 0);
    return value >= lowest && value <= highest ? value : fallback;
}

int seconds_as_ms(std::optional<int> value) { return value ? *value * ms_per_second : -1; }

void set_seconds(auto& setting, std::optional<int> value) {
    if (value)
        setting = seconds(*value);
}

} // namespace

void set_osip_default_value() {
    const int t1 = read_number("RETRANSMIT_T1", 200, 2000, 500).value_or(-1);
    const int t2 = read_number("RETRANSMIT_T2", 2000, 8000, 4000).value_or(-1);
    const int timer_f = seconds_as_ms(read_number("NON_INVITE_TS_EXP", 2, 180, 32));
    const int timer_b = seconds_as_ms(read_number("INVITE_TS_EXP", 5, 360, 180));
    set_seconds(unanswer_exp, read_number("UNANSWER_EXP", 32, 600, 32));
    set_seconds(unanswer_fw_exp, read_number("UNANSWER_FW_EXP", 5, 600, 30));
    set_seconds(gi_caller_drop_call_exp, read_number("CALLEE_UNANSWER_EXP", 16, INT_MAX, 0));
    LOG("\n\tt1=%d t2=%d iv_ts=%d non_iv_ts=%d unanswer_exp=%d\n", t1, t2, timer_b, timer_f,
        static_cast<int>(unanswer_exp.count()));

    set_osip_timer_value(t1, t2, timer_f, timer_b);
    set_osip_pound_as_alphanum(platform::getsyscfg("SIP_MSG_POUND_AS_POUND") == "1");
    set_seconds(keepalive_exp, read_number("SIP_KEEPALIVE_INTERVAL", 1, 600, 10));
}

} // namespace quorin
