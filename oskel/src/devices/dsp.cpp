#include "devices/dsp.h"

#include <sys/ioctl.h>

#include "runtime/log.h"

namespace oskel {
namespace {

using gpio_record = std::array<uint8_t, 8>;

// The driver's codes all state the size of an integer, whatever the record.
uint32_t write_code(dsp_request request) { return _IOW('V', static_cast<unsigned>(request), int32_t); }
uint32_t read_code(dsp_request request) { return _IOR('V', static_cast<unsigned>(request), int32_t); }

bool logged(bool succeeded, log_site site = 0) {
    if (!succeeded)
        logsyserr(site);
    return succeeded;
}

uint8_t low_byte(unsigned value) { return static_cast<uint8_t>(value); }
uint8_t high_byte(unsigned value) { return static_cast<uint8_t>(value >> 8); }

} // namespace

bool dsp_try(const platform::device& dsp, dsp_request request, uint32_t value) {
    return device_request(dsp, write_code(request), value);
}

bool dsp_send(const platform::device& dsp, dsp_request request, uint32_t value) {
    return logged(dsp_try(dsp, request, value));
}

bool dsp_read_echo_canceller(const platform::device& dsp, echo_canceller_record& record) {
    return logged(device_request(dsp, read_code(dsp_request::echo_canceller), record));
}

bool dsp_write_echo_canceller(const platform::device& dsp, echo_canceller_record record) {
    return logged(device_request(dsp, write_code(dsp_request::echo_canceller), record));
}

bool vpdsp_gpio_config(const platform::device& dsp) {
    gpio_record record{0, 0, 0, 0, 62, 0, 0, 0};
    return logged(device_request(dsp, write_code(dsp_request::gpio_setup), record));
}

bool vpdsp_gpio_ctl(const platform::device& dsp, uint8_t line, bool level) {
    const unsigned port = line >> 4;
    const unsigned mask = 1u << (line & 0x0f);
    const unsigned value = level ? mask : 0;
    gpio_record record{low_byte(port),
                       high_byte(port),
                       low_byte(mask),
                       high_byte(mask),
                       low_byte(value),
                       high_byte(value),
                       0,
                       0};
    return logged(device_request(dsp, write_code(dsp_request::gpio_write), record));
}

} // namespace oskel
