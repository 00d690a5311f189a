// The microphone and the earpiece. Sound is 16-bit samples in the machine's byte order, 8000 a second.
#pragma once

#include <array>

#include "simulator/loop.h"

namespace phonesim {

constexpr int sample_rate = 8000;
constexpr size_t samples_per_ms = sample_rate / 1000;
constexpr platform::milliseconds frame_time{20};
constexpr size_t frame_size = samples_per_ms * frame_time.count();

using frame = std::array<int16_t, frame_size>;

void mix_into(frame& sum, const frame& sound);

// 0 for silence, then a step for every 6 dB, up to `loudest_level`.
constexpr int loudest_level = 8;
int level_of(const frame& sound);

class microphone {
public:
    // `source` is a frequency in Hz, or a file (which is repeated) or FIFO of raw samples. Empty for silence.
    explicit microphone(const std::string& source);

    frame capture();

    // A FIFO that nobody read between calls would hold seconds of old sound for the next one.
    bool is_connected() const { return static_cast<bool>(file_); }

private:
    int frequency_ = 0;
    int position_ = 0; // in samples, within the second
    unique_fd file_;
    std::string unread_;
};

class earpiece {
public:
    // `sink` is a file or FIFO for raw samples, or empty.
    explicit earpiece(const std::string& sink);

    // A FIFO whose listener is absent or behind loses the sound, rather than delaying all that follows.
    void play(const frame& sound) const;

    bool is_connected() const { return static_cast<bool>(file_); }

private:
    unique_fd file_;
};

} // namespace phonesim
