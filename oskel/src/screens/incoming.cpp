#include "screens/incoming.h"

#include "devices/led.h"
#include "phone/agent_link.h"
#include "phone/auto_answer.h"
#include "phone/phonebook.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "platform/syscfg.h"
#include "platform/text.h"
#include "screens/display.h"
#include "screens/screens.h"

namespace oskel {
namespace {

using platform::format;

constexpr int auto_answer_time = 2;
constexpr int shared_phonebook = 0;

std::string ring_file(int type) {
    return type >= 1 && type <= 3 ? format("/usr/au/alarm%d.au", type) : "/usr/au/alarm.au";
}

// The agent's patterns 2 to 4 ask for a melody of their own.
std::string melody_for(std::string_view report) {
    if (report == "rg2" || report == "rg3" || report == "rg4")
        return ring_file(report.back() - '1');
    return get_default_ring(current_line());
}

void ring(std::string_view report) {
    platform::setsyscfg("RING_SELECT_DISABLE", "1");
    stop_tone();
    msg_led_blinking(msg_led_mode::ringing_on);
    sound_through_speaker();
    if (stored_volume("RING_VOL") == 0)
        dsp_mute(mute_mode::ringer);
    dsp_play_music(melody_for(report));
}

void start_incoming_screen(oskel_app& phone, std::string_view number) {
    change_channel(phone, ui_channel::call);
    stop_tone();
    phone.call_info = number;
}

void show_line_of_call(oskel_app& phone, int line, const std::string& text) {
    choose_line(phone, line);
    show_text(phone, format("LINE%d %s", line, text.c_str()));
}

void wait_for_answer(oskel_app& phone, std::string_view number) {
    if (matching_auto_answer_num(number) == auto_answer::yes)
        enter_in_calling(phone, auto_answer_time, "AutoAnswer");
    else
        enter_in_calling(phone, no_timeout);
}

} // namespace

void handle_incoming_call(oskel_app& phone, std::string_view caller) {
    const party given = get_callinfo(caller);
    start_incoming_screen(phone, given.number);
    phone.waiting_call_shown = false;

    const line_number call = split_line_prefix(given.number);
    if (mul_svr && is_line(call.line)) {
        show_line_of_call(phone, call.line,
                          phonebook_get_name_by_num(call.line, call.number).value_or("INCOMING"));
        show_number(phone, call.number);
    } else {
        show_text(phone, phonebook_get_name_by_num(shared_phonebook, given.number).value_or(given.name));
        show_number(phone, given.number);
    }
    wait_for_answer(phone, given.number);
}

void handle_pending_incoming_call(oskel_app& phone, std::string_view call) {
    const auto [line, number] = split_line_prefix(call);
    start_incoming_screen(phone, number);
    phone.waiting_call_shown = true;
    if (mul_svr)
        show_line_of_call(phone, line, "INCOMING");
    show_number(phone, number);
    handle_rg(phone, "rg1");
    wait_for_answer(phone, mul_svr ? call : number);
}

void tell_of_other_call(oskel_app& phone, std::string_view call, const char* state) {
    const auto [line, number] = split_line_prefix(call);
    set_status_text(phone, format("L%d %s %s", line, std::string(number).c_str(), state));
    hold_led_blinking(true);
}

void handle_rg(oskel_app& phone, std::string_view report) {
    constexpr std::string_view try_melody = "rgcal";
    if (report == "rgoff") {
        dsp_stop_music();
        switch_to_handset();
    } else if (report.starts_with(try_melody)) {
        sound_through_speaker();
        set_ringer_gain();
        dsp_play_music(get_default_ring(platform::to_int(report.substr(try_melody.size()))));
    } else if (phone.do_not_disturb) {
        vumctrl_write(phone, "DND");
    } else {
        ring(report);
    }
}

std::string get_default_ring(int line) { return ring_file(get_ring_type(line)); }

} // namespace oskel
