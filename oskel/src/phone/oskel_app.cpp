#include "phone/oskel_app.h"

#include <algorithm>

#include "platform/syscfg.h"
#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

constexpr size_t max_title_length = 15;
constexpr size_t title_centre = 7;
constexpr size_t max_status_length = 31;

bool open_channel(oskel_app& phone, ui_channel channel) {
    if (channel == ui_channel::overlay)
        return ui_client_open3(phone);
    if (!phone.idle_channel)
        phone.idle_channel = ui_client_open2(phone);
    return phone.idle_channel.has_value();
}

} // namespace

std::unique_ptr<oskel_app> oskel;
bool headset_key = true;

bool set_title(oskel_app& phone) {
    const auto setting = platform::getsyscfg("TITLE_ON_LCD");
    if (!setting)
        return false;
    phone.title = platform::cut(*setting, max_title_length);
    if (phone.title.empty())
        return false;
    const size_t left_half = (phone.title.size() + 1) / 2;
    phone.title.insert(0, title_centre - std::min(left_half, title_centre), ' ');
    return true;
}

void set_status_text(oskel_app& phone, std::string_view text) {
    phone.status_text = platform::cut(text, max_status_length);
}

void refresh_screen(oskel_app& phone) { ui_client_emit_event(phone, "ScreenFresh"); }

ui_channel current_channel(const oskel_app& phone) {
    if (phone.overlay)
        return ui_channel::overlay;
    return phone.idle_channel ? ui_channel::call : ui_channel::idle;
}

bool change_channel(oskel_app& phone, ui_channel channel) {
    if (channel == current_channel(phone))
        return false;
    close_channel(phone, ui_channel::overlay);
    if (channel == ui_channel::idle) {
        close_channel(phone, ui_channel::call);
    } else if (!open_channel(phone, channel)) {
        logfail(0);
        return false;
    }
    return true;
}

void close_channel(oskel_app& phone, ui_channel channel) {
    if (channel == ui_channel::idle)
        return;
    ui_client_close3(phone);
    if (channel == ui_channel::call && phone.idle_channel)
        ui_client_close2(phone, *std::exchange(phone.idle_channel, std::nullopt));
}

} // namespace oskel
