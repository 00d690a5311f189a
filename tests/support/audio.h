// Listening to recorded sound: 16-bit samples, 8000 a second.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace support {

using pcm = std::vector<int16_t>;

// Samples in the machine's byte order.
pcm pcm_of(std::string_view bytes);

// A steady tone of that frequency in Hz.
pcm tone_of(int hz, int seconds);

// The frequencies in Hz of the tones that sound in the piece, rising; none for silence. Tells multiples of
// 20 Hz apart that are at least 120 Hz from each other, through gaps and the noise of G.711.
std::vector<int> tones_in(std::span<const int16_t> sound);

// Listens to a growing recording, from now on, until half a second of it holds just the `expected` tones.
// Gives the tones heard last.
std::vector<int> listen_for(const std::vector<int>& expected, const std::function<pcm()>& recording);

} // namespace support
