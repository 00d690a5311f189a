#include "phone/settings.h"

#include "phone/lines.h"
#include "platform/syscfg.h"
#include "platform/text.h"
#include "runtime/events.h"

namespace oskel {
namespace {

using platform::format;
using platform::getsyscfg;

constexpr size_t max_key_length = 254;
constexpr int keypad_with_headset_key = 10;
constexpr int min_auto_dial_time = 3;
constexpr int default_auto_dial_time = 5;

std::optional<std::string> unless_empty(std::optional<std::string> value) {
    return value == "" ? std::nullopt : std::move(value);
}

bool contact_forwards(int contact) {
    return get_syscfg("SIP_CONTACT%d_FORWARD_TYPE", contact) == "1" &&
           unless_empty(get_syscfg("SIP_CONTACT%d_FORWARD_NUMBER", contact));
}

} // namespace

bool setting_is(std::string_view key, std::string_view value) { return getsyscfg(key) == value; }

int setting_number(std::string_view key, int fallback) {
    const auto value = unless_empty(getsyscfg(key));
    return value ? platform::to_int(*value) : fallback;
}

std::optional<std::string> get_syscfg(const char* key_format, ...) {
    va_list arguments;
    va_start(arguments, key_format);
    const std::string key = platform::vformat(key_format, arguments);
    va_end(arguments);
    return getsyscfg(platform::cut(key, max_key_length));
}

bool is_h323() { return setting_is("ENDPOINT_TYPE", "H323"); }

bool is_mul_svr() { return !is_h323() && setting_number("TELLINE", 0) > 1; }

bool have_headset_key() {
    const auto type = getsyscfg("KP_TYPE");
    return !type || platform::to_int(*type) == keypad_with_headset_key;
}

bool msg_led_blink() { return setting_number("MSG_LED_BLINK", 1) != 0; }

bool pound_key_as_digit() { return setting_is("POUND_KEY_AS_DIGIT", "1"); }

bool inband_dtmf() { return setting_is(is_h323() ? "H323_INBAND_DTMF" : "INBAND_DTMF", "1"); }

bool global_pb() { return setting_is("GLOBAL_PB", "1"); }

bool p2p_enable() { return setting_is("ENDPOINT_TYPE", "SIP") && setting_is("SIP_P2P_ENABLE", "1"); }

int auto_dial_time() {
    if (setting_is("AUTO_DIAL_DISABLE", "1"))
        return no_timeout;
    const int time = setting_number("AUTO_DIAL_TIME", 0);
    return time < min_auto_dial_time ? default_auto_dial_time : time;
}

std::optional<std::string> get_hotline_num() {
    if (mul_svr)
        return unless_empty(get_syscfg("P%d_HOT_LINE_NUM", current_line()));
    return setting_is("ENABLE_HOT_LINE", "1") ? unless_empty(getsyscfg("HOT_LINE_NUMBER")) : std::nullopt;
}

std::optional<std::string> get_dial_plan() {
    return unless_empty(mul_svr ? get_syscfg("P%d_DIAL_PLAN", current_line()) : getsyscfg("DIAL_PLAN"));
}

int get_ring_type(int line) {
    return setting_number(mul_svr ? format("P%d_RING_TYPE", line < 1 ? current_line() : line) : "RING_TYPE",
                          0);
}

int uncnd_fw_set() {
    if (is_h323())
        return setting_is("H323_FORWARD_ENABLE", "1") && unless_empty(getsyscfg("H323_CFU_NUMBER"));
    if (mul_svr)
        return (contact_forwards(2) ? 1 : 0) + (contact_forwards(3) ? 2 : 0);
    return contact_forwards(0);
}

bool key_is_redefined(int key) { return get_syscfg("F%d_KEY_REDEFINE", key) == "1"; }

bool lock_enabled() { return getsyscfg("PHONE_LOCK").value_or("0") != "0"; }

bool locked() { return lock_enabled() && setting_number("LOCK", 0) != 0; }

bool lock_passwd() { return unless_empty(getsyscfg("LOCK_PASSWD")).has_value(); }

} // namespace oskel
