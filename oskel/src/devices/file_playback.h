// Playing audio files straight to the DSP, without the media player. The caller paces it with start_itimer:
// each tick sends 10 ms of sound.
#pragma once

#include <string_view>

#include "platform/owners.h"

namespace oskel {

// These end a playback in progress, and write the new one's packets to `output`. A name without a dot gets
// the language as its ending, or else ".au". False without an audio device, and when there is nothing to
// play.
bool dsp_playback_file(platform::unique_fd output, std::string_view name);
bool dsp_playback_digits(platform::unique_fd output, std::string_view text);

// Also stops the interval timer.
void dsp_stop_playback();

// The interval timer's hook.
void file_playback_alarm();

} // namespace oskel
