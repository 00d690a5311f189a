/*
 * Takes a number from a key, the dial buffer or another program and passes it to the agent.
 * dial_out is the full path: it takes the line, stores the number for redial, asks the dial plan,
 * and then sends, refuses or runs a star code. speed_dial skips the plan, while app_dial waits in
 * a small state of its own until its timer leads through auto_dial_out back to dial_out.
 */
#include "screens/dial_out.h"

#include "phone/agent_link.h"
#include "phone/dial_plan.h"
#include "phone/digit_map.h"
#include "phone/handler.h"
#include "phone/headset.h"
#include "phone/hook.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "phone/star_codes.h"
#include "platform/text.h"
#include "screens/display.h"
#include "screens/idle.h"
#include "screens/lock.h"
#include "screens/screens.h"
#include "ui/ui_output.h"

namespace oskel {
namespace {

constexpr size_t max_sent_length = 31;
constexpr size_t max_progress_length = 31;
constexpr int star_code_time = 15;
constexpr int error_time = 5;
constexpr int app_dial_delay = timeout_ms(50);

void begin_dial_out(oskel_app& phone, std::string_view number) {
    change_channel(phone, ui_channel::call);
    dial_plan_buf_clearup();
    // Stored before the dial plan gives its verdict, so a refused number can be redialled too.
    phone.redial_number = platform::cut(number, named_state::max_data_length);
}

void send_number(oskel_app& phone, std::string_view number) {
    if (!mul_svr) {
        vumctrl_write(phone, number);
        return;
    }
    // The user's choice goes before the current line. The prefix is then built from inuse_line, so
    // the line has to be settled first.
    choose_line(phone, phone.chosen_line != 0 ? phone.chosen_line : current_line());
    vumctrl_write(phone, with_line_prefix(inuse_line, number));
}

void show_connecting(oskel_app& phone) {
    show_text(phone, translated("CONNECTING") + "...", max_progress_length);
    enter_calling(phone, no_timeout);
}

std::string as_sent(std::string_view number) {
    // The cut comes before the test for '#', so a '#' in 32nd place is gone already. "123#" goes
    // out as "123" unless '#' counts as a digit, but a lone "#" is kept. In peer-to-peer mode
    // "10*1#" becomes "10.1".
    number = number.substr(0, max_sent_length);
    if (number.size() > 1 && number.ends_with('#') && !pound_key_as_digit())
        number.remove_suffix(1);
    return p2p_enable() ? changed_to_ip_format(number) : std::string(number);
}

void run_star_code(oskel_app& phone, std::string_view code) {
    switch (handle_star_cmd(code)) {
    case star_result::spoken:
        ui_client_load_state(phone, "STAR CMD STATE", star_cmd_state, star_code_time);
        break;
    case star_result::toggle_lock: lock_keypad(phone); break;
    case star_result::unknown:
        // With a line logged in, an unknown code leaves the screen as it is.
        if (phone.login_bits == 0)
            call_drop(phone);
        break;
    }
}

void refuse_number(oskel_app& phone) {
    show_text(phone, "ERROR");
    gen_tone(tone::busy);
    enter_call_end(phone, error_time);
}

constexpr screen_row app_dial_rows[] = {
    {"OnIdle", run<call_drop>},
    {"DialOut", run<auto_dial_out>},
};

} // namespace

const screen_table app_dial_state = app_dial_rows;

void dial_out(oskel_app& phone, std::string_view dialled) {
    // A copy is needed because dialled may view a string in phone: the redial key passes
    // redial_number itself, which begin_dial_out assigns to.
    std::string number(dialled);
    if (hook_in_idle())
        press_handsfree_key(default_headset_dev());
    begin_dial_out(phone, number);

    const std::string plan = use_load_digit_map() ? get_digit_map(get_prefix()) : get_prefix();
    switch (dial_plan_matching(number, plan, dial_plan.final_rule)) {
    case dial_verdict::star_code: run_star_code(phone, number); break;
    case dial_verdict::refused: refuse_number(phone); break;
    case dial_verdict::accepted:
        send_number(phone, as_sent(number));
        show_connecting(phone);
        break;
    }
}

void auto_dial_out(oskel_app& phone) {
    if (!phone.state_data.empty())
        dial_out(phone, phone.state_data);
}

bool speed_dial(oskel_app& phone, char key) {
    // Key '3' reads the setting "K3_SPEED_D". A missing setting and an empty one are treated
    // alike.
    const std::string number = get_syscfg("K%c_SPEED_D", key).value_or("");
    if (number.empty()) {
        dial_out(phone, phone.state_data);
        return false;
    }
    begin_dial_out(phone, number);
    send_number(phone, number);
    show_number(phone, number + "...", max_progress_length);
    show_connecting(phone);
    return true;
}

void app_dial(oskel_app& phone, std::string_view number) {
    if (mul_svr && number.starts_with('#')) {
        const line_number call = split_line_prefix(number);
        if (!is_line(call.line))
            return;
        choose_line(phone, call.line);
        number = call.number;
    }
    // The agent is told first, and the number follows after 50 ms, when "DialOut" runs
    // auto_dial_out. That reads the buffer, so the state must be loaded with the digits kept.
    vumctrl_write(phone, "hd");
    set_dial_buffer(phone, number);
    _ui_client_load_state(phone, "APP DIAL", app_dial_state, app_dial_delay, "DialOut", state_data_use::keep);
}

std::string changed_to_ip_format(std::string_view number) { return platform::replace_all(number, "*", "."); }

} // namespace oskel
