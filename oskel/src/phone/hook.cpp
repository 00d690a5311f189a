#include "phone/hook.h"

#include <unistd.h>

#include "devices/icon.h"
#include "devices/led.h"
#include "phone/agent_link.h"
#include "phone/handler.h"
#include "phone/headset.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "platform/device.h"
#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {

namespace {

extern const event_table<hook_device> hook_idle_state;
extern const event_table<hook_device> off_hook_state;
extern const event_table<hook_device> speaker_handfree_state;
extern const event_table<hook_device> headset_handfree_state;

constexpr std::string_view hook_switch = "/dev/hookflash";
constexpr char handset_lifted = 'R';
constexpr char handset_put_down = 'Q';

constexpr int min_flash_len = 400;
constexpr int max_flash_len = 1200;
constexpr int default_flash_len = 800;

constexpr std::string_view idle_name = "IDLE";
constexpr std::string_view headset_name = "HS HANDFREE";

// Entering any state ends the flash window.
void enter(hook_device& machine, std::string_view name, event_table<hook_device> table,
           int timeout = no_timeout) {
    machine.flash_pending = timeout != no_timeout;
    _load_state(machine, name, table, timeout, state_data_use::clear);
}

void enter_idle(hook_device& machine) { enter(machine, idle_name, hook_idle_state); }
void enter_off_hook(hook_device& machine, int timeout = no_timeout) {
    enter(machine, "OFF HOOK", off_hook_state, timeout);
}

void use_handset(hook_device& machine) {
    switch_to_handset();
    speaker_led(false);
    phone_icon(machine.owner.icons, false);
    enter_off_hook(machine);
}

void use_speaker(hook_device& machine) {
    sound_through_speaker();
    speaker_led(true);
    phone_icon(machine.owner.icons, false);
    enter(machine, "SK HANDFREE", speaker_handfree_state);
}

// Without a headset key the speaker key serves the headset too, and so does its lamp.
void use_headset(hook_device& machine, bool light_speaker_led) {
    switch_to_headset();
    speaker_led(!headset_key || light_speaker_led);
    phone_icon(machine.owner.icons, true);
    enter(machine, headset_name, headset_handfree_state);
}

void take_line(hook_device& machine) {
    const int waiting = std::exchange(machine.owner.incoming_line, 0);
    vumctrl_write(machine.owner, waiting != 0 ? platform::format(":retrieve%d", waiting) : "hd");
}

void real_hook_on(hook_device& machine) {
    vumctrl_write(machine.owner, "hu");
    enter_idle(machine);
    ui_client_emit_event(machine.owner, "HookOn");
}

// The call goes on in a handset that is lifted.
void end_handfree(hook_device& machine) {
    use_handset(machine);
    if (machine.handset == handset_state::down)
        real_hook_on(machine);
}

void hook_off(hook_device& machine) {
    use_handset(machine);
    take_line(machine);
}

void handle_speaker_key_in_idle(hook_device& machine) {
    use_speaker(machine);
    set_speaker_gain(); // the path may have been the ringer's, at its volume
    take_line(machine);
}

void handle_headset_key_in_idle(hook_device& machine) {
    if (!headset_plugin)
        return;
    use_headset(machine, spk_led_as_hs_led());
    take_line(machine);
}

void hook_on(hook_device& machine) {
    if (const int window = get_flash_len(); window > 0)
        enter_off_hook(machine, timeout_ms(window));
    else
        real_hook_on(machine);
}

void hook_flash(hook_device& machine) {
    if (!machine.flash_pending)
        return;
    enter_off_hook(machine);
    ui_client_emit_event(machine.owner, "HookFlash");
}

void hook_von(hook_device& machine) {
    machine.handset = handset_state::down;
    phone_icon(machine.owner.icons, false);
    enter_idle(machine);
}

void handle_headset_key_in_off_hook_state(hook_device& machine) {
    if (headset_plugin)
        use_headset(machine, false);
}

void handle_headset_key_in_speaker_handfree_state(hook_device& machine) {
    if (headset_plugin)
        use_headset(machine, spk_led_as_hs_led());
}

constexpr auto handle_speaker_key_in_off_hook_state = use_speaker;
constexpr auto handle_hook_off_in_speaker_handfree_state = use_handset;
constexpr auto handle_speaker_key_in_speaker_handfree_state = end_handfree;
constexpr auto handle_hook_off_in_headset_handfree_state = use_handset;
constexpr auto handle_speaker_key_in_headset_handfree_state = use_speaker;
constexpr auto handle_headset_key_in_headset_handfree_state = end_handfree;

constexpr event_entry<hook_device> idle_rows[] = {
    {"HookOff", run<hook_off>},
    {"OnSPKKeyPress", run<handle_speaker_key_in_idle>},
    {"OnHeadSetKeyPress", run<handle_headset_key_in_idle>},
};

constexpr event_entry<hook_device> off_hook_rows[] = {
    {"HookOn", run<hook_on>},
    {"HookOff", run<hook_flash>},
    {"OnTimedOut", run<real_hook_on>},
    {"HookForceIdle", run<hook_von>},
    {"OnSPKKeyPress", run<handle_speaker_key_in_off_hook_state>},
    {"OnHeadSetKeyPress", run<handle_headset_key_in_off_hook_state>},
};

constexpr event_entry<hook_device> speaker_handfree_rows[] = {
    {"HookForceIdle", run<hook_von>},
    {"HookOff", run<handle_hook_off_in_speaker_handfree_state>},
    {"OnSPKKeyPress", run<handle_speaker_key_in_speaker_handfree_state>},
    {"OnHeadSetKeyPress", run<handle_headset_key_in_speaker_handfree_state>},
};

constexpr event_entry<hook_device> headset_handfree_rows[] = {
    {"HookForceIdle", run<hook_von>},
    {"HookOff", run<handle_hook_off_in_headset_handfree_state>},
    {"OnSPKKeyPress", run<handle_speaker_key_in_headset_handfree_state>},
    {"OnHeadSetKeyPress", run<handle_headset_key_in_headset_handfree_state>},
    {"HeadSetUnPlug", run<handle_headset_key_in_headset_handfree_state>},
};

const event_table<hook_device> hook_idle_state = idle_rows;
const event_table<hook_device> off_hook_state = off_hook_rows;
const event_table<hook_device> speaker_handfree_state = speaker_handfree_rows;
const event_table<hook_device> headset_handfree_state = headset_handfree_rows;

void process_hookflash(hook_device& machine, char report) {
    if (report == handset_put_down) {
        dlog(0, "HOOK DOWN \n");
        machine.handset = handset_state::down;
        emit_event(machine, "HookOn");
    } else if (report == handset_lifted) {
        dlog(0, "HOOK UP");
        // The first report is the switch's position, not a lift.
        if (machine.handset == handset_state::unknown) {
            machine.handset = handset_state::down;
            return;
        }
        emit_event(machine, "HookOff");
        ui_client_emit_event(machine.owner, "HookOff");
        machine.handset = handset_state::lifted;
    }
}

void hook_callback(hook_device& machine, int mask, int fd) {
    if (!(mask & sock_readable))
        return;
    char report = 0;
    if (read(fd, &report, 1) < 0)
        logsyserr(0);
    else
        process_hookflash(machine, report);
}

} // namespace

std::unique_ptr<hook_device> hook;

bool create_hook(oskel_app& owner) {
    hook.reset();
    platform::unique_fd fd = platform::device_open_for_reading(hook_switch);
    if (!fd) {
        logsyserr(0);
        return false;
    }
    hook = std::make_unique<hook_device>(owner);
    hook->fd = std::move(fd);
    hook->watch = sock_watch(hook->fd.get(), POLLIN, {*hook, hook_callback});
    real_hook_on(*hook);
    return true;
}

void emit_hook_event(std::string_view event) {
    if (hook)
        emit_event(*hook, event);
}

bool hook_in_idle() { return hook && hook->state_name == idle_name; }

bool headset_in_use() { return hook && hook->state_name == headset_name; }

void press_handsfree_key(bool headset) { emit_hook_event(headset ? "OnHeadSetKeyPress" : "OnSPKKeyPress"); }

int get_flash_len() {
    const int length = setting_number("HOOK_FLASH_LEN", 0);
    return length == 0 || (length >= min_flash_len && length <= max_flash_len) ? length : default_flash_len;
}

bool spk_led_as_hs_led() { return setting_is("SPK_LED_AS_HS_LED", "1"); }

} // namespace oskel
