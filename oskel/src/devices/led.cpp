#include "devices/led.h"

#include <utility>

#include "devices/board_settings.h"
#include "devices/gpio.h"
#include "platform/syscfg.h"
#include "runtime/log.h"

namespace oskel {
namespace {

using led_slot = std::unique_ptr<led>;

constexpr milliseconds fast_blink{100};
constexpr milliseconds hold_blink{500};
constexpr milliseconds waiting_blink{2000};

led_slot hold_led;
led_slot msg_led;
led_slot spk_led;
led_slot m_led;

// Why the message LED blinks.
bool msg_ringing = false;
bool msg_waiting = false;

int led_on_timed_out(led& light, std::string_view, std::string_view);
int led_hook_up(led& light, std::string_view, std::string_view);
int led_hook_down(led& light, std::string_view, std::string_view);
int led_hook_up_still(led& light, std::string_view, std::string_view);
int led_hook_down_still(led& light, std::string_view, std::string_view);

constexpr event_entry<led> led_blinking_state[] = {
    {"OnTimedOut", led_on_timed_out},
    {"HookUp", led_hook_up},
    {"HookDown", led_hook_down},
};

constexpr event_entry<led> led_on_state[] = {
    {"HookDown", led_hook_down},
};

constexpr event_entry<led> led_no_blinking_state[] = {
    {"HookUP", led_hook_up_still},
    {"HookDown", led_hook_down_still},
};

void drive(const led& light, bool on) { LIGHT(light.line, light.invert, on); }

void await_blink(led& light, std::string_view state_name = "LED BLINKING STATE") {
    _load_state(light, state_name, led_blinking_state, timeout_ms(static_cast<int>(light.interval.count())));
}

int led_on_timed_out(led& light, std::string_view, std::string_view) {
    light.phase = !light.phase;
    drive(light, light.phase);
    await_blink(light);
    return 0;
}

int led_hook_up(led& light, std::string_view, std::string_view) {
    drive(light, true);
    _load_state(light, "LED ON STATE", led_on_state, no_timeout);
    return 0;
}

int led_hook_down(led& light, std::string_view, std::string_view) {
    light.phase = false;
    drive(light, false);
    await_blink(light, "LED ON STATE");
    return 0;
}

int led_hook_up_still(led& light, std::string_view, std::string_view) {
    drive(light, true);
    return 0;
}

int led_hook_down_still(led& light, std::string_view, std::string_view) {
    drive(light, false);
    return 0;
}

bool create_from_settings(led_slot& slot, const std::string& key) {
    const auto line = board_setting(key);
    slot = line ? create_led(*line, board_setting(key + "_DIR").value_or(0) != 0) : nullptr;
    return line.has_value();
}

// False when there is nothing to do: no such LED, or it is in that mode already.
bool change_mode(const led_slot& light, int mode) {
    return light && std::exchange(light->mode, mode) != mode;
}

void set_blinking(const led_slot& light, bool on, milliseconds interval) {
    if (light && on)
        make_led_blinking(*light, interval);
    else if (light)
        stop_led_blinking(*light);
}

void set_steady(const led_slot& light, bool on) {
    if (change_mode(light, on)) {
        stop_led_blinking(*light);
        drive(*light, on);
    }
}

} // namespace

std::unique_ptr<led> create_led(int line, bool invert) {
    auto light = std::make_unique<led>();
    light->line = line;
    light->invert = invert;
    stop_led_blinking(*light);
    return light;
}

void make_led_blinking(led& light, milliseconds interval) {
    light.interval = interval;
    light.phase = false;
    await_blink(light);
}

void stop_led_blinking(led& light) {
    drive(light, false);
    _load_state(light, "LED NO BLINKING STATE", led_no_blinking_state, no_timeout);
}

bool hold_led_create() { return create_from_settings(hold_led, "HOLD_LED"); }
bool msg_led_create() { return create_from_settings(msg_led, "MSG_LED"); }
bool spk_led_create() { return create_from_settings(spk_led, "SPK_LED"); }
bool mute_led_create() { return create_from_settings(m_led, "MUTE_LED"); }

void led_init() {
    msg_ringing = msg_waiting = false;
    hold_led_create();
    msg_led_create();
    spk_led_create();
    mute_led_create();
    run_led_blinking(true, fast_blink);
}

void msg_led_blinking(msg_led_mode mode) {
    if (!change_mode(msg_led, static_cast<int>(mode)))
        return;
    switch (mode) {
    case msg_led_mode::ringing_on: msg_ringing = true; break;
    case msg_led_mode::ringing_off: msg_ringing = false; break;
    case msg_led_mode::waiting_on: msg_waiting = true; break;
    case msg_led_mode::waiting_off: msg_waiting = false; break;
    case msg_led_mode::off: msg_ringing = msg_waiting = false; break;
    }
    const milliseconds interval = msg_ringing ? fast_blink : waiting_blink;
    if (mode != msg_led_mode::off && mode != msg_led_mode::ringing_on)
        dlog(0, "interval=%d", static_cast<int>(interval.count()));
    set_blinking(msg_led, msg_ringing || msg_waiting, interval);
}

void message_led(bool on) { set_steady(msg_led, on); }

void hold_led_blinking(bool on) {
    if (change_mode(hold_led, on))
        set_blinking(hold_led, on, hold_blink);
}

void speaker_led(bool on) { set_steady(spk_led, on); }

void speaker_led_blinking(bool on) { set_blinking(spk_led, on, fast_blink); }

bool mute_led_as_run_led() { return platform::getsyscfg("MUTE_LED_AS_RUN_LED") == "1"; }

void mute_led(bool on) {
    if (!mute_led_as_run_led())
        set_steady(m_led, on);
}

void run_led_blinking(bool on, milliseconds interval) {
    if (mute_led_as_run_led())
        set_blinking(m_led, on, interval);
}

} // namespace oskel
