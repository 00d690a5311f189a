/*
 * Handles raw sound a frame at a time: capturing, playing, mixing and measuring it. Files are
 * opened non-blocking, so that capture() gives silence when a frame is not complete yet, and
 * play() leaves out a frame when too much is still waiting to be read.
 */
#include "simulator/sound.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/files.h"
#include "platform/text.h"

namespace phonesim {
namespace {

constexpr double tone_amplitude = 6000;             // leaves room for a conference's sum
constexpr int longest_backlog = 15 * sizeof(frame); // 300 ms, in bytes

unique_fd open_or_fail(const std::string& path, int flags) {
    unique_fd fd(open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd)
        fail(path);
    return fd;
}

} // namespace

// The addition is done in int, so 30000 + 10000 stops at 32767 instead of wrapping to a negative
// sample.
void mix_into(frame& sum, const frame& sound) {
    for (size_t i = 0; i < frame_size; ++i)
        sum[i] = static_cast<int16_t>(std::clamp(sum[i] + sound[i], INT16_MIN, INT16_MAX));
}

int level_of(const frame& sound) {
    const auto peak = static_cast<unsigned>(std::max<int>(std::ranges::max(sound), 0));
    // Shifts by 7 and counts the bits left: a peak of 127 gives 0, 128 gives 1, 6000 gives 6 and
    // 32767 gives 8.
    return static_cast<int>(std::bit_width(peak >> (15 - loudest_level)));
}

microphone::microphone(const std::string& source) {
    if (source.find_first_not_of("0123456789") == std::string::npos)
        frequency_ = platform::to_int(source);
    else
        file_ = open_or_fail(source, O_RDONLY);
}

frame microphone::capture() {
    frame sound{};
    if (!file_) {
        for (int16_t& sample : sound) {
            const double turns = static_cast<double>(frequency_) * position_ / sample_rate;
            sample = static_cast<int16_t>(tone_amplitude * std::sin(2 * std::numbers::pi * turns));
            // A whole number of hertz completes whole turns in a second, so wrapping here makes no
            // click.
            position_ = (position_ + 1) % sample_rate;
        }
        return sound;
    }

    char block[sizeof sound];
    // Asks only for what the frame still lacks; a partial frame waits in unread_ for the next
    // call.
    const ssize_t count = read(file_.get(), block, sizeof block - unread_.size());
    if (count > 0)
        unread_.append(block, static_cast<size_t>(count));
    if (count == 0) { // a file starts again; a FIFO's next writer starts with a whole sample
        lseek(file_.get(), 0, SEEK_SET);
        unread_.clear();
    }
    if (unread_.size() == sizeof sound)
        memcpy(sound.data(), std::exchange(unread_, {}).data(), sizeof sound);
    return sound;
}

// Opened for reading too, so that a FIFO needs no listener yet.
earpiece::earpiece(const std::string& sink)
    : file_(sink.empty() ? unique_fd() : open_or_fail(sink, O_RDWR | O_CREAT | O_TRUNC)) {}

void earpiece::play(const frame& sound) const {
    int backlog = 0;
    if (file_ && (ioctl(file_.get(), FIONREAD, &backlog) != 0 || backlog < longest_backlog))
        platform::write_all(file_.get(), {reinterpret_cast<const char*>(sound.data()), sizeof sound});
}

} // namespace phonesim
