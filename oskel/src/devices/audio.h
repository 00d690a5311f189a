// The telephone's sound: the audio path, its gain and the mute switch, and the music that plays on it.
//
// While there is no audio device, every operation does nothing and those with a result fail.
#pragma once

#include <memory>
#include <string>

#include "devices/dsp.h"
#include "runtime/registry.h"

namespace oskel {

enum class audio_path { unset = -1, handset = 0, speaker = 1, headset = 7 };

enum class mute_mode { off = 0, microphone = 1, ringer = 2 };

struct audio_device {
    platform::device dsp;
    sock_watch dsp_watch;
    audio_path path = audio_path::unset;
    bool muted = false;     // the user has muted the microphone
    bool music = false;     // a melody or music on hold is playing
    std::string dtmf_queue; // the first digit is being played
    bool dtmf_inband = false;
    int dtmf_completions_pending = 0;
    echo_canceller_record echo_canceller{};
};

// Null until create_audio has succeeded.
extern std::unique_ptr<audio_device> audio;

// The line that drives the headset's control output; negative for none.
extern int headset_enable;

// Opens the DSP, trying again every 5 seconds while it is missing, and then waits for the media player's
// FIFO.
bool create_audio();

// Each of these ends the user's mute. The speaker takes the ringer's volume while the hook machine is idle.
void switch_to_handset();
void switch_to_speaker(bool hook_is_idle);
void switch_to_headset();

// The stored volume under "RING_VOL", "SPEAKER_VOL", "HANDSET_VOL" or "HEADSET_VOL"; 1 when there is none.
int stored_volume(std::string_view key);

bool set_gain(int gain);
void set_speaker_gain();
void set_ringer_gain();

// Sets the mute LED too, except for the ringer. `audio->muted` is the caller's to keep.
bool dsp_mute(mute_mode mode);

void headset_ctl(bool on);

bool dsp_play_music(std::string_view file);

// Also forgets the DTMF digits and the spoken digits that are waiting.
bool dsp_stop_music();

// Speaks the digits and dots of the text.
bool dsp_play_digit(std::string_view text);

} // namespace oskel
