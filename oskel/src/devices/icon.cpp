#include "devices/icon.h"

#include "runtime/log.h"
#include "ui/ui_output.h"

namespace oskel {
namespace {

constexpr seconds blink_time{2};
constexpr int phone_icon_number = 8;
constexpr int message_icon_number = 6;
constexpr int missed_call_icon_numbers[] = {4, 5};

void show(ui_client& client, int number, bool on) {
    (on ? ui_client_show_icon_on : ui_client_show_icon_off)(client, std::to_string(number));
}

void set_steady(icon& sign, bool on) {
    stop_timer(sign.blink_timer);
    sign.phase = false;
    show(sign.client, sign.number, on);
}

} // namespace

icon::icon(ui_client& shown_by, int icon_number)
    : blink_timer(blink_time, {*this, icon_blinking}, "icon_blinking"), client(shown_by),
      number(icon_number) {}

void icon_on(icon& sign) { set_steady(sign, true); }
void icon_off(icon& sign) { set_steady(sign, false); }

void icon_blinking(icon& sign) {
    sign.phase = !sign.phase;
    show(sign.client, sign.number, sign.phase);
    start_timer(sign.blink_timer, once);
}

phone_icons::phone_icons(ui_client& shown_by)
    : phone(shown_by, phone_icon_number), message(shown_by, message_icon_number) {}

void phone_icon(phone_icons& icons, bool on) { set_steady(icons.phone, on); }

void msg_icon(phone_icons& icons, bool on) {
    dlog(0, "state=%d", on);
    if (on)
        icon_blinking(icons.message);
    else
        icon_off(icons.message);
}

void miss_call_icon(ui_client& phone, bool on) {
    for (const int number : missed_call_icon_numbers)
        show(phone, number, on);
}

} // namespace oskel
