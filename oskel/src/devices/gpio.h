// The board's input and output lines, and the identity of its flash chip. Failures are logged.
//
// A line is a number of the GPIO driver; with bit 15 set it is a line of the DSP, and below 0 it is no line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace oskel {

bool gpio_init();

// The level, from 0 to 255; -1 on failure.
int read_gpio(int line);

// A line of the DSP is driven only while the audio device exists.
bool LIGHT(int line, bool invert, bool on);

// Switches a line's interrupt on or off. `a` and `b` are the driver's parameters for it.
bool gpio_irq(int line, bool enable, int a, int b);

using security_id = std::array<uint8_t, 16>;

std::optional<security_id> get_secid();

// The security identifier in hexadecimal, each byte without a leading zero.
std::optional<std::string> gen_machine_id();

} // namespace oskel
