/*
 * Plays the telephone's hardware for clients that reach it through device sockets, and shows the
 * results on a panel. device_node::serve() splits a request into a code and a record, passes them
 * to a driver function, and sends back an errno with the record, which the driver may have
 * changed. GPIO and DSP writes meet in set_line(), whose stored levels answer later reads and
 * switch the LEDs. Played digits are reported after a delay, so serve() must be called again at
 * the time it leaves in the wait list.
 */
#include "simulator/board.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/device.h"
#include "platform/files.h"
#include "platform/syscfg.h"
#include "platform/text.h"

namespace phonesim {
namespace {

// Compared with the number part of an ioctl code, while the GPIO codes below are compared whole.
enum dsp_request_number {
    dsp_tone = 1,
    dsp_dtmf = 3,
    dsp_path = 4,
    dsp_gain = 5,
    dsp_mute = 7,
    dsp_stop_playback = 9,
    dsp_microphone_gain = 11,
    dsp_mode = 12,
    dsp_echo_canceller = 28,
    dsp_gpio_write = 71,
    dsp_gpio_setup = 72,
};

enum gpio_request_code { gpio_read = 0, gpio_write = 1, gpio_irq_first = 128, gpio_irq_last = 131 };

constexpr uint32_t flash_read_security_id = 0x8900;
constexpr std::string_view security_id = "simulated-flash!";

constexpr size_t word_size = sizeof(uint32_t);
constexpr uint32_t dsp_line_flag = 0x8000;
constexpr uint32_t dtmf_in_band = 0x0200;
constexpr std::string_view dtmf_digits = " 123456789*0#"; // by code
constexpr platform::milliseconds dtmf_length{80};
constexpr std::string_view dtmf_played_event = "\xe6";

struct named_value {
    uint32_t value;
    const char* name;
};

constexpr named_value paths[] = {{0, "handset"}, {1, "speaker"}, {7, "headset"}};
constexpr named_value mutes[] = {{1, "microphone"}, {2, "ringer"}};
constexpr named_value tones[] = {
    {1, "dial"}, {2, "ringback"}, {3, "busy"}, {0x80000004, "beep"}, {0x80008005, "alert"}};

// The simulated board's wiring, which holds where the settings name no other line.
constexpr struct {
    const char* name;
    const char* key;
    const char* line;
} led_wiring[] = {{"hold", "HOLD_LED", "1"},
                  {"message", "MSG_LED", "2"},
                  {"speaker", "SPK_LED", "3"},
                  {"mute", "MUTE_LED", "4"}};

const char* name_of(uint32_t value, std::span<const named_value> names) {
    for (const named_value& row : names) {
        if (row.value == value)
            return row.name;
    }
    return "";
}

// Copies, because the text need not be aligned for a word. Missing bytes read as zeros.
uint32_t first_word(std::string_view bytes) {
    uint32_t word = 0;
    memcpy(&word, bytes.data(), std::min(bytes.size(), word_size));
    return word;
}

int number_setting(const std::string& key) {
    return platform::to_int(platform::getsyscfg(key).value_or(""), 0);
}

int flash_request(uint32_t code, std::string& record) {
    if (code != flash_read_security_id || record.size() < security_id.size())
        return EINVAL;
    record.replace(0, security_id.size(), security_id);
    return 0;
}

} // namespace

// SOCK_SEQPACKET keeps the bounds of a message, so a request needs no length field.
device_node::device_node(std::string_view path, driver handle)
    : driver_(std::move(handle)), listener_(listen_at(path, SOCK_SEQPACKET)) {}

// A client waits for each answer, so after the role its input is never more than one request.
void device_node::serve(wait_list& next) {
    serve_clients(listener_, clients_, next, [this](client& user) {
        if (user.role == 0 && !user.input.empty()) {
            user.role = user.input[0];
            user.input.erase(0, 1);
        }
        // The input is taken whatever the role, so a request too short for a code is dropped
        // without an answer.
        const std::string request = std::exchange(user.input, {});
        if (user.role == platform::device_request_role && request.size() >= word_size) {
            std::string record = request.substr(word_size);
            const int32_t error = driver_(first_word(request), record);
            // The record goes back on failure too. A GPIO read is 12 bytes each way: code or
            // errno, line, level.
            user.send(std::string(reinterpret_cast<const char*>(&error), sizeof error) + record);
        }
        return true;
    });
}

void device_node::send_event(std::string_view event) const {
    for (const client& user : clients_) {
        if (user.role == platform::device_event_role)
            user.send(event);
    }
}

// The drivers are bound to `this` before leds_ and levels_ exist. That holds because no driver
// runs until serve(), and it ties the board to its address.
board::board(panel& out)
    : panel_(out), hook_(make_fifo("/dev/hookflash")),
      dsp_("/dev/vpdspctl", std::bind_front(&board::dsp_request, this)),
      gpio_("/dev/gpio", std::bind_front(&board::gpio_request, this)), flash_("/dev/fla", flash_request) {
    for (const auto& wire : led_wiring) {
        // A line that the settings name is kept; otherwise the default is written back, so that
        // the settings and the simulated wiring agree.
        if (!platform::getsyscfg(wire.key))
            platform::setsyscfg(wire.key, wire.line);
        leds_.push_back({wire.name, static_cast<uint32_t>(number_setting(wire.key)),
                         number_setting(wire.key + std::string("_DIR")) != 0});
    }
    set_hook(false); // the driver reports the position at start
}

void board::serve(wait_list& next) {
    for (device_node* node : {&dsp_, &gpio_, &flash_})
        node->serve(next);
    // Reports are due the same 80 ms after their request, so the queue is in order of time and its
    // front is the next one.
    for (; !dtmf_reports_.empty() && dtmf_reports_.front() <= platform::now(); dtmf_reports_.pop_front())
        dsp_.send_event(dtmf_played_event);
    if (!dtmf_reports_.empty())
        next.wake_at(dtmf_reports_.front());
}

void board::set_hook(bool lifted) {
    platform::write_all(hook_.get(), lifted ? "R" : "Q");
    panel_.show("hook", lifted ? "up" : "down");
}

void board::set_line(uint32_t line, bool level) {
    // Stored for lines without an LED too, since gpio_read answers from here. An inverted LED is
    // lit by level 0.
    levels_[line] = level;
    for (const led& lamp : leds_) {
        if (lamp.line == line)
            panel_.show("led." + lamp.name, level != lamp.is_inverted ? "on" : "");
    }
}

// An in-band digit is reported twice: it goes to the line and to the earpiece.
void board::play_dtmf(uint32_t value) {
    // The low byte is the code and a higher bit the in-band flag: 0x020b is code 11, the digit 0,
    // in band. A code outside the table is ignored, and the request still succeeds.
    const uint32_t code = value & 0xff;
    if (code == 0 || code >= dtmf_digits.size())
        return;
    const bool is_in_band = value & dtmf_in_band;
    panel_.report("dtmf-played", dtmf_digits[code] + std::string(is_in_band ? " in-band" : ""));
    dtmf_reports_.insert(dtmf_reports_.end(), is_in_band ? 2 : 1, platform::now() + dtmf_length);
}

// Three little-endian 16-bit numbers: the port, a mask of its lines, and their levels.
void board::write_dsp_lines(const std::string& record) {
    constexpr uint32_t lines_per_port = 16;
    const auto bytes = platform::bytes_of(record);
    const uint32_t mask = bytes[2] | bytes[3] << 8;
    const uint32_t levels = bytes[4] | bytes[5] << 8;
    for (uint32_t bit = 0; bit < lines_per_port; ++bit) {
        if (mask >> bit & 1)
            set_line(dsp_line_flag | bytes[0] * lines_per_port | bit, levels >> bit & 1);
    }
}

int board::dsp_request(uint32_t code, std::string& record) {
    const uint32_t number = _IOC_NR(code);
    if (_IOC_TYPE(code) != 'V' || record.size() < (number == dsp_gpio_write ? 2 : 1) * word_size)
        return EINVAL;
    const uint32_t value = first_word(record);
    switch (number) {
    case dsp_tone: panel_.show("tone", name_of(value, tones)); break;
    case dsp_dtmf: play_dtmf(value); break;
    case dsp_gain: panel_.show("gain", std::to_string(value)); break;
    case dsp_mute: panel_.show("mute", name_of(value, mutes)); break;
    case dsp_gpio_write: write_dsp_lines(record); break;
    case dsp_path: // oskel counts on this to end a mute
        panel_.show("path", name_of(value, paths));
        panel_.show("mute", "");
        break;
    case dsp_stop_playback:
    case dsp_microphone_gain:
    case dsp_mode:
    case dsp_echo_canceller:
    case dsp_gpio_setup: break;
    default: return ENOTTY;
    }
    return 0;
}

// The record is two words: the line, and the level in the low byte.
int board::gpio_request(uint32_t code, std::string& record) {
    if (code >= gpio_irq_first && code <= gpio_irq_last)
        return 0;
    if (code > gpio_write || record.size() != 2 * word_size)
        return EINVAL;
    // A line that was never set reads as 0, since the map adds it as false. The other three bytes
    // of the level word stay as they came.
    if (code == gpio_read)
        record[word_size] = levels_[first_word(record)];
    else
        set_line(first_word(record), record[word_size] != 0);
    return 0;
}

} // namespace phonesim
