// The steps with sound that the screens and the agent's reports share.
#pragma once

#include "devices/audio.h"
#include "devices/tones.h"

namespace oskel {

constexpr int max_gain = 5;

// The seconds between the beeps that remind of a call waiting to be answered, and of one on hold.
constexpr int waiting_call_reminder = 30;
constexpr int held_call_reminder = 60;

inline audio_path current_audio_path() { return audio ? audio->path : audio_path::unset; }

// A ring melody, or music on hold.
inline bool music_playing() { return audio && audio->music; }

// At the ringer's volume while the line is not taken.
void sound_through_speaker();

void stop_tone();
void replace_tone(tone which);
void stop_tone_and_music();

// Tells of another call while the handset is down: through the speaker, as loud as it goes.
void sound_alert();

} // namespace oskel
