// The DSP driver's requests and events.
#pragma once

#include <array>
#include <cstdint>

#include "platform/device.h"

namespace oskel {

enum class dsp_request : uint8_t {
    tone = 1,
    dtmf = 3,
    path = 4,
    gain = 5,
    mute = 7,
    stop_playback = 9,
    microphone_gain = 11,
    mode = 12,
    echo_canceller = 28,
    gpio_write = 71,
    gpio_setup = 72,
};

constexpr uint8_t dsp_digit_played_event = 230;

// The state of the G.168 filter, which only the driver understands.
using echo_canceller_record = std::array<uint8_t, 1024>;

// False, with errno set, on failure.
bool dsp_try(const platform::device& dsp, dsp_request request, uint32_t value);

// These log their failure.
bool dsp_send(const platform::device& dsp, dsp_request request, uint32_t value);
bool dsp_read_echo_canceller(const platform::device& dsp, echo_canceller_record& record);
bool dsp_write_echo_canceller(const platform::device& dsp, echo_canceller_record record);
bool vpdsp_gpio_config(const platform::device& dsp);

// The high half of `line` is the port, the low half the bit.
bool vpdsp_gpio_ctl(const platform::device& dsp, uint8_t line, bool level);

} // namespace oskel
