// The telephone's hardware behind its device nodes: hook switch, DSP, GPIO lines with their LEDs, and flash
// chip. platform/device.h gives the protocol of the sockets.
#pragma once

#include <deque>
#include <functional>
#include <map>

#include "simulator/loop.h"
#include "simulator/panel.h"

namespace phonesim {

class device_node {
public:
    // Carries out a request, may change its record, and gives an errno or 0.
    using driver = std::function<int(uint32_t code, std::string& record)>;

    device_node(std::string_view path, driver handle);

    void serve(wait_list& next);
    void send_event(std::string_view event) const;

private:
    struct client : connection {
        char role = 0;
    };

    driver driver_;
    unique_fd listener_;
    std::list<client> clients_;
};

class board {
public:
    explicit board(panel& out);

    void serve(wait_list& next);
    void set_hook(bool lifted);

    // Sets what a GPIO line reads, such as the one that senses the headset.
    void set_line(uint32_t line, bool level);

private:
    struct led {
        std::string name;
        uint32_t line;
        bool is_inverted;
    };

    int dsp_request(uint32_t code, std::string& record);
    int gpio_request(uint32_t code, std::string& record);
    void play_dtmf(uint32_t value);
    void write_dsp_lines(const std::string& record);

    panel& panel_;
    unique_fd hook_;
    device_node dsp_;
    device_node gpio_;
    device_node flash_;
    std::vector<led> leds_;
    std::map<uint32_t, bool> levels_;
    std::deque<platform::instant> dtmf_reports_; // when the DSP is to say that a digit has been played
};

} // namespace phonesim
