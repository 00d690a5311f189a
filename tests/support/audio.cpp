/*
 * Makes test tones and finds the tones in recorded samples. Sound is cut into frames, the power of
 * each frequency bin is summed over them, and the peaks that stand out are the tones. Listening
 * repeats this on the newest half second of a growing recording until the result is the expected
 * one.
 */
#include "support/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "support/child.h"

namespace support {
namespace {

constexpr int sample_rate = 8000;
constexpr int bin_hz = 20;
// A frame is 400 samples, or 50 ms, so bin 22 is 440 Hz.
constexpr size_t frame_size = sample_rate / bin_hz;
constexpr size_t bin_count = frame_size / 2;
constexpr size_t peak_width = 5;    // bins on each side that a tone must tower over
constexpr double faintest = 100;    // amplitude, of 32768
constexpr double masking_ratio = 5; // a peak this far under the loudest is its distortion
constexpr size_t listening_span = sample_rate / 2;

// Goertzel's filter, once for each bin, over a frame under a Hann window.
void add_power(std::span<const int16_t> frame, std::vector<double>& power) {
    constexpr double step = 2 * std::numbers::pi / frame_size;
    double windowed[frame_size];
    // The scale makes a steady tone of amplitude A add about A squared to its bin for each frame.
    for (size_t i = 0; i < frame_size; ++i)
        windowed[i] = frame[i] * (1 - std::cos(step * i)) * 2 / frame_size;

    for (size_t bin = 1; bin < bin_count; ++bin) {
        const double factor = 2 * std::cos(step * bin);
        double last = 0, earlier = 0;
        for (const double sample : windowed) {
            const double next = sample + factor * last - earlier;
            earlier = last;
            last = next;
        }
        power[bin] += last * last + earlier * earlier - factor * last * earlier;
    }
}

} // namespace

pcm pcm_of(std::string_view bytes) {
    pcm sound(bytes.size() / sizeof(int16_t));
    // An empty vector may have a null `data()`, which memcpy must not get. An odd last byte is
    // dropped.
    if (!sound.empty())
        memcpy(sound.data(), bytes.data(), sound.size() * sizeof(int16_t));
    return sound;
}

pcm tone_of(int hz, int seconds) {
    constexpr double amplitude = 8000;
    pcm sound(static_cast<size_t>(sample_rate * seconds));
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<int16_t>(
            amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / sample_rate));
    return sound;
}

std::vector<int> tones_in(std::span<const int16_t> sound) {
    const size_t frames = sound.size() / frame_size;
    std::vector<double> power(bin_count);
    for (size_t frame = 0; frame < frames; ++frame)
        add_power(sound.subspan(frame * frame_size, frame_size), power);

    // Power is a sum over frames, so the floor grows with them: 10 frames need more than 100000.
    // The loudest peak divided by 25 is one fifth of its amplitude.
    const double threshold =
        std::max(faintest * faintest * frames, std::ranges::max(power) / (masking_ratio * masking_ratio));
    std::vector<int> tones;
    // Peaks need five neighbours on both sides, which limits the tones to 100 to 3880 Hz.
    for (size_t bin = peak_width; bin + peak_width < bin_count; ++bin) {
        const auto around = std::span(power).subspan(bin - peak_width, 2 * peak_width + 1);
        if (power[bin] > threshold && power[bin] == std::ranges::max(around))
            tones.push_back(static_cast<int>(bin) * bin_hz);
    }
    return tones;
}

std::vector<int> listen_for(const std::vector<int>& expected, const std::function<pcm()>& recording) {
    size_t judged = recording().size();
    std::vector<int> heard = {-1}; // the recording does not grow
    eventually([&] {
        const pcm sound = recording();
        // If the recording has become shorter, counting goes on from its new size.
        judged = std::min(judged, sound.size());
        if (sound.size() < judged + listening_span)
            return false;
        // Successive pieces overlap by half: after a look at 14000 samples, the next comes at
        // 16000 or more.
        judged = sound.size() - listening_span / 2;
        heard = tones_in(std::span(sound).last(listening_span));
        return heard == expected;
    });
    return heard;
}

} // namespace support
