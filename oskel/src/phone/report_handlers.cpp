#include "phone/report_handlers.h"

#include "devices/icon.h"
#include "devices/led.h"
#include "phone/agent_link.h"
#include "phone/agent_reports.h"
#include "phone/auto_answer.h"
#include "phone/call_records.h"
#include "phone/hook.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "platform/syscfg.h"
#include "platform/text.h"
#include "ui/ui_output.h"

namespace oskel {
namespace {

using platform::format;
using platform::setsyscfg;
using platform::starts_with_nocase;
using platform::tail;

constexpr milliseconds logged_out_blink{100};
constexpr milliseconds logged_in_blink{1000};
constexpr size_t max_inuse_num_length = 31;

// The agent counts SIP accounts from 2, and H.323 lines from 1.
int line_of_account(std::string_view account) {
    return line_at(account, 0).value_or(0) - (is_h323() ? 0 : 1);
}

void write_line_status(int line, std::string_view status) { setsyscfg(format("L%d_STATUS", line), status); }

void log_all_out(oskel_app& phone) {
    phone.login_bits = 0;
    run_led_blinking(true, logged_out_blink);
}

void use_line(int line, std::string_view number) {
    inuse_line = line;
    inuse_num = platform::cut(number, max_inuse_num_length);
}

void stop_reminding() {
    stop_indication();
    hold_led_blinking(false);
}

void end_pending_calls(oskel_app& phone) {
    phone.pending_bits = 0;
    phone.incoming_line = 0;
    stop_reminding();
    phone.status_text.clear();
    ui_client_emit_event(phone, "OnNoPend");

    // The agent has nothing more to say of a waiting call that was given up.
    if (music_playing() || (phone.waiting_call_shown && hook_in_idle()))
        ui_client_emit_event(phone, "OnIdle");
}

void update_waiting_led(const oskel_app& phone) {
    if (phone.missed_calls == 0 && !phone.message_waiting)
        msg_led_blinking(msg_led_mode::waiting_off);
}

} // namespace

void handle_login_status(oskel_app& phone, std::string_view account) {
    if (mul_svr) {
        const int line = line_of_account(account);
        if (!is_line(line))
            return;
        phone.login_bits |= line_bit(line);
        write_line_status(line, "LOGIN");
    } else {
        setsyscfg("STATUS", "LOGIN");
        phone.login_bits = 1;
    }
    run_led_blinking(true, logged_in_blink);
}

void handle_logout_status(oskel_app& phone, std::string_view account) {
    // The bare report is also the greeting of an agent that has just started, perhaps with new settings.
    if (account.empty())
        mul_svr = is_mul_svr();

    if (!mul_svr) {
        log_all_out(phone);
        setsyscfg("STATUS", "LOGOUT");
    } else if (account.empty()) {
        write_line_status(1, "NO CONFIG");
        write_line_status(2, "NO CONFIG");
        phone.login_bits = 0;
    } else if (const int line = line_of_account(account); is_line(line)) {
        phone.login_bits &= ~line_bit(line);
        write_line_status(line, "LOGOUT");
    }
}

void handle_network_up(oskel_app& phone, std::string_view) { phone.status_text.clear(); }

void handle_network_down(oskel_app& phone, std::string_view) {
    log_all_out(phone);
    set_status_text(phone, "NETDOWN");
}

void handle_link_down(oskel_app& phone, std::string_view) {
    log_all_out(phone);
    set_status_text(phone, "NOT LINK");
}

void handle_connected(oskel_app&, std::string_view) { setsyscfg("CALL_STATE", "CONNECTED"); }

void handle_dtmf_mode(oskel_app& phone, std::string_view flag) {
    phone.out_of_band_dtmf = flag.starts_with('1');
}

void handle_conf_info(oskel_app& phone, std::string_view parties) {
    phone.holding = false;
    stop_tone();
    stop_reminding();
    phone.call_info = parties;
    set_status_text(phone, "CONFERENCE");
}

void handle_line_status(oskel_app& phone, std::string_view status) {
    const std::string_view state = tail(status, 2);
    const auto number_after = [&](std::string_view word) {
        return starts_with_nocase(state, word) ? std::optional(tail(state, word.size() + 1)) : std::nullopt;
    };

    // This one speaks of all lines, and has an 'X' for a digit.
    if (number_after("NOPEND"))
        return end_pending_calls(phone);
    const auto line = line_at(status, 0);
    if (!line)
        return;

    if (const auto number = number_after("USED"))
        use_line(*line, *number);
    if (const auto number = number_after("PENDING")) {
        phone.pending_bits |= line_bit(*line);
        ui_client_emit_event(phone, "OnCallPending", with_line_prefix(*line, *number));
    }
    if (const auto number = number_after("INCOMING")) {
        phone.incoming_line = *line;
        ui_client_emit_event(phone, "OnIncomingCallPending", with_line_prefix(*line, *number));
    }
}

void handle_dispatch(oskel_app& phone, std::string_view line_and_number) {
    const auto line = line_at(line_and_number, 0);
    const std::string_view number = tail(line_and_number, 1);
    const dispatch decision = line ? dispatching(inuse_line, inuse_num, *line, number) : dispatch::none;
    if (decision == dispatch::none)
        return;

    vumctrl_write(phone, format("DISPATCH %d", static_cast<int>(decision)));
    if (decision == dispatch::drop_and_answer || decision == dispatch::hold_and_answer)
        use_line(*line, number);
    if (decision == dispatch::drop_and_answer)
        gen_tone(tone::beep);
}

void handle_dnd(oskel_app& phone, std::string_view state) {
    phone.do_not_disturb = starts_with_nocase(state, "on");
    if (phone.do_not_disturb)
        vumctrl_write(phone, "DND");
}

void handle_scri(oskel_app& phone, std::string_view line) {
    constexpr std::string_view name = "SCRI";
    phone.holding = false;
    if (music_playing())
        return;

    set_status_text(phone, chop(tail(line, name.size())));
    for (char& c : phone.status_text)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;

    if (line == name) {
        stop_reminding();
        stop_tone();
        if (hook_in_idle())
            switch_to_handset();
    } else if (phone.login_bits != 0 && audio && line.starts_with(name)) {
        if (hook_in_idle())
            sound_alert();
        else
            gen_indication_tone(waiting_call_reminder);
        hold_led_blinking(true);
    }
}

void handle_mwi(oskel_app& phone, std::string_view count) {
    phone.message_waiting = !count.empty();
    if (phone.message_waiting)
        msg_led_blinking(msg_led_mode::waiting_on);
    update_waiting_led(phone);
    msg_icon(phone.icons, phone.message_waiting);
}

void handle_missed_call_readed(oskel_app& phone, std::string_view line) {
    if (mul_svr)
        clear_miss_call(phone, line_at(line, 0).value_or(0));
    else
        phone.missed_calls = 0;
    update_waiting_led(phone);
}

void handle_led(oskel_app&, std::string_view name_and_state) {
    const std::string_view state = tail(name_and_state, 4);
    const bool on = starts_with_nocase(state, "ON");
    const bool blink = starts_with_nocase(state, "BLINK");
    if (starts_with_nocase(name_and_state, "MSG")) {
        if (blink)
            msg_led_blinking(msg_led_mode::waiting_on);
        else
            message_led(on);
    } else if (starts_with_nocase(name_and_state, "SPK")) {
        if (blink)
            speaker_led_blinking(true);
        else
            speaker_led(on);
    }
}

void handle_contrast(oskel_app& phone, std::string_view level) {
    if (!level.empty())
        ui_client_set_lcd_contrast(phone, level.substr(0, 1));
}

} // namespace oskel
