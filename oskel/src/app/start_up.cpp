#include "app/start_up.h"

#include <csignal>

#include "devices/audio.h"
#include "devices/gpio.h"
#include "devices/led.h"
#include "net/http_url.h"
#include "phone/agent_link.h"
#include "phone/auto_answer.h"
#include "phone/dial_plan.h"
#include "phone/headset.h"
#include "phone/hook.h"
#include "phone/settings.h"
#include "platform/processes.h"
#include "runtime/log.h"
#include "screens/lock.h"
#include "screens/overlays.h"
#include "screens/screens.h"
#include "ui/ui_output.h"

namespace oskel {
namespace {

void stop_agents() {
    for (const char* name : {"vum", "quorin"}) {
        if (!platform::killall(name, SIGTERM))
            logsyserr(0);
    }
}

void create_menu_browser(oskel_app& phone) {
    phone.menu_browser = browser_create(local_host, http_port);
    if (phone.menu_browser)
        browser_filter_exit(*phone.menu_browser);
    else
        logfail(0);
}

} // namespace

bool oskel_init() {
    oskel = std::make_unique<oskel_app>();
    oskel_app& phone = *oskel;
    mul_svr = is_mul_svr();
    headset_key = have_headset_key();
    inuse_line = 0;
    inuse_num.clear();
    phone.do_not_disturb = setting_number("DND", 0) != 0;
    if (!ui_client_open(phone))
        return false;

    set_title(phone);
    load_auto_answer_list();
    create_hook(phone);
    if (!agent_link_open(phone))
        return false;
    stop_agents();

    ui_client_set_daytime_type(phone, 0);
    create_menu_browser(phone);
    load_gain_settings(phone);
    if (locked())
        display_locked_state(phone);
    else
        enter_idle(phone, next_pass);
    return true;
}

bool start_telephone() {
    if (!oskel_init()) {
        dlog(0, "oskel init failed!");
        return false;
    }
    create_audio();
    gpio_init();
    led_init();
    create_dial_plan();
    headset_poller_create();
    return true;
}

void sighup_handler() {
    oskel_app& phone = *oskel;
    mul_svr = is_mul_svr();
    set_title(phone);
    load_auto_answer_list();
    if (phone.missed_calls != 0 && msg_led_blink())
        msg_led_blinking(msg_led_mode::waiting_on);
    else if (phone.missed_calls != 0 && !phone.message_waiting)
        msg_led_blinking(msg_led_mode::waiting_off);
    refresh_screen(phone);
}

} // namespace oskel
