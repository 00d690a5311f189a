// The whole of oskel in the test's process, on the fake clock. The test plays the user and the call agent.
#pragma once

#include <map>

#include <gmock/gmock.h>

#include "fixture/device_nodes.h"
#include "fixture/mdb_server.h"
#include "fixture/ui_server.h"
#include "fixture/web_server.h"
#include "support/network.h"

namespace fixture {

using namespace std::chrono_literals;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// The UI server's codes.
namespace key {
constexpr auto cancel = "C", conference = "c", down = "d", enter = "S", esc = "B", flash = "f", headset = "H",
               hold = "h", left = "l", menu = "M", message = "s", mute = "E", phonebook = "P", redial = "i",
               right = "r", transfer = "t", up = "u", f1 = "\x01", f2 = "\x02", f3 = "\x03", f10 = "\x0a";
}

// The board's GPIO lines, and the DSP's values.
constexpr int hold_lamp = 1, message_lamp = 2, speaker_lamp = 3, mute_lamp = 4, headset_input = 10;
constexpr int64_t handset_path = 0, speaker_path = 1, headset_path = 7;
constexpr int64_t dial_tone = 1, wait_tone = 2, busy_tone = 3, no_tone = 0x80000000, beep = 0x80000004,
                  alert = 0x80008005;

class telephone : public testing::Test, support::private_network, public world {
protected:
    using settings = std::map<std::string, std::string>;

    telephone();

    // Starts the program with the handset down, and has the agent greet it and log every line in.
    void start(const settings& given = {});
    void start_with_two_lines(settings given = {});

    // The agent's reports, each in a datagram, and the commands that it has received since the last call.
    void agent(std::string_view report);
    void agent_reports(const texts& reports);
    texts sent();

    // As an agent does that has just started.
    void agent_greets();

    // What another program on the telephone writes to the FIFO.
    void write_fifo(std::string_view text);

    void lift() { move_hook("R"); }
    void put_down() { move_hook("Q"); }
    void move_hook(std::string_view reports);
    void press(std::string_view keys) { ui.press(keys); }

    // Also waits for the key's filter to let it through.
    void press_speaker();

    // Scenes that many scenarios begin with. The commands sent on the way are forgotten.
    void open_dialling();
    void connect_call(std::string_view caller = "555");
    void hang_up();

    // The two lines of the LCD as last written, the name of the screen, and all that the UI server was told
    // since the last call.
    std::string text();
    std::string number();
    std::string screen() const;
    texts shown();

    int64_t path() { return dsp.last("path"); }
    int64_t tone() { return dsp.last("tone"); }

    // The file that the media player was last given to play as music.
    std::string melody();

    // The milliseconds between the lamp's changes over the next four seconds; 0 when it does not blink.
    int blink_interval(int lamp);

    // A setting as it would be after a power cut.
    std::string saved(const std::string& name) const;

    ui_server ui;
    dsp_node dsp;
    gpio_node gpio;
    mpd_fifo mpd;
    mdb_server mdb;
    web_server web;

private:
    void send_datagram(std::string_view datagram);
    void write_to(std::string_view fifo, std::string_view text);
    void read_display();

    platform::unique_fd agent_socket_;
    texts shown_;
    std::string text_;
    std::string number_;
};

} // namespace fixture
