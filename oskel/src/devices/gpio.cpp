#include "devices/gpio.h"

#include "devices/audio.h"
#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

constexpr int dsp_line_flag = 0x8000;
constexpr int level_mask = 0xff;

constexpr uint32_t read_request = 0;
constexpr uint32_t write_request = 1;
constexpr uint32_t irq_enable_request = 128;
constexpr uint32_t irq_parameters_request = 129;
constexpr uint32_t irq_start_request = 131;
constexpr uint32_t read_security_id_request = 0x8900;

struct gpio_record {
    int32_t line;
    int32_t value;
};

platform::device gpio_fd;

// The record as the driver left it.
std::optional<gpio_record> gpio_request(uint32_t code, gpio_record record, log_site site = 0) {
    if (device_request(gpio_fd, code, record))
        return record;
    logsyserr(site);
    return std::nullopt;
}

} // namespace

bool gpio_init() {
    gpio_fd = {};
    auto device = platform::device_open("/dev/gpio");
    if (!device) {
        logsyserr(0);
        return false;
    }
    gpio_fd = std::move(*device);
    return true;
}

int read_gpio(int line) {
    const auto answer = gpio_request(read_request, {line, level_mask});
    return answer ? answer->value & level_mask : -1;
}

bool LIGHT(int line, bool invert, bool on) {
    if (line < 0)
        return false;
    const bool level = on != invert;
    if (line & dsp_line_flag)
        return audio && vpdsp_gpio_ctl(audio->dsp, static_cast<uint8_t>(line), level);
    return gpio_request(write_request, {line, level}).has_value();
}

bool gpio_irq(int line, bool enable, int a, int b) {
    if (!gpio_request(irq_enable_request, {line, enable}))
        return false;
    return !enable ||
           (gpio_request(irq_parameters_request, {a, b}) && gpio_request(irq_start_request, {a, b}));
}

std::optional<security_id> get_secid() {
    const auto flash = platform::device_open("/dev/fla");
    security_id id{};
    if (flash && device_request(*flash, read_security_id_request, id))
        return id;
    dlog(0, flash ? "get secid failed!" : "open fla failed!");
    return std::nullopt;
}

std::optional<std::string> gen_machine_id() {
    const auto id = get_secid();
    if (!id) {
        dlog(0, "get SST SecID failed!");
        return std::nullopt;
    }
    std::string text;
    for (const uint8_t byte : *id)
        text += platform::format("%x", byte);
    return text;
}

} // namespace oskel
