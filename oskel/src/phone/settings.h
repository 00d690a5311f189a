// The telephone's settings. Every call reads the configuration store afresh.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oskel {

bool setting_is(std::string_view key, std::string_view value);

// The decimal value, or `fallback` when the key is unset or empty.
int setting_number(std::string_view key, int fallback);

// The value of the key that the format spells.
[[gnu::format(printf, 1, 2)]] std::optional<std::string> get_syscfg(const char* key_format, ...);

bool is_h323();
bool is_mul_svr();
bool have_headset_key();
bool msg_led_blink();
bool pound_key_as_digit();
bool inband_dtmf();
bool global_pb();
bool p2p_enable();

// The seconds after its last digit that a number goes out, or `no_timeout`.
int auto_dial_time();

// In multi-server mode these two are the current line's. Neither is ever empty.
std::optional<std::string> get_hotline_num();
std::optional<std::string> get_dial_plan();

// A line below 1 stands for the current one.
int get_ring_type(int line);

// The lines that forward every call: 1 for line 1 (or the only one), 2 for line 2, 3 for both.
int uncnd_fw_set();

// Whether the programmable key runs a configured text. Otherwise it is a line key.
bool key_is_redefined(int key);

// Whether the keypad can be locked, whether it is, and whether unlocking takes a password.
bool lock_enabled();
bool locked();
bool lock_passwd();

} // namespace oskel
