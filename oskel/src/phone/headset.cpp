#include "phone/headset.h"

#include "devices/audio.h"
#include "devices/board_settings.h"
#include "devices/gpio.h"
#include "phone/hook.h"
#include "phone/settings.h"
#include "platform/syscfg.h"

namespace oskel {
namespace {

constexpr int default_headset_io_id = 10;
constexpr int default_headset_io_dir = 0; // 0: a low level means plugged in

int headset_io_id = default_headset_io_id;
int headset_io_dir = default_headset_io_dir;

void headset_polling();

timer poller{seconds(2), headset_polling, "headset_polling"};

void headset_polling() {
    const bool high = read_gpio(headset_io_id) != 0;
    const bool plugged = high == (headset_io_dir != 0);
    if (headset_plugin && !plugged)
        emit_hook_event("HeadSetUnPlug");
    headset_plugin = plugged;
    start_timer(poller, once);
}

} // namespace

bool headset_plugin = true;

bool headset_poller_create() {
    headset_plugin = true;
    stop_timer(poller);
    if (!platform::getsyscfg("HEADSET_DT"))
        return false;
    headset_io_id = board_setting("HEADSET_DT").value_or(default_headset_io_id);
    headset_io_dir = board_setting("HEADSET_DT_DIR").value_or(default_headset_io_dir);
    headset_enable = board_setting("HEADSET_ENABLE").value_or(headset_enable);
    start_timer(poller, once);
    return true;
}

bool headset_is_chosen(std::string_view setting) { return headset_plugin && setting_is(setting, "HEADSET"); }

} // namespace oskel
