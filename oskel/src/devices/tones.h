// The tones that the DSP generates: call progress, the reminder beep and DTMF. Without an audio device
// nothing sounds, and the operations with a result fail.
#pragma once

#include <cstdint>

namespace oskel {

enum class tone : uint32_t {
    silence = 0,
    dial = 1,
    call_waiting = 2,
    busy = 3,
    stop = 0x80000000,
    beep = 0x80000004,
    alert = 0x80008005,
};

bool gen_tone(tone which);

// Beeps now, and again at that interval until stop_indication.
void gen_indication_tone(int interval_seconds);
void stop_indication();

// Plays the digit after those that are waiting: in band, or for the user's ear only. The choice holds for the
// waiting digits too. False for a character that is no DTMF digit, and when 127 digits wait.
bool dsp_play_dtmf(char digit, bool inband);

// Plays the digit at once, past the queue.
bool gen_dtmf(char digit, bool inband);

void clear_dtmf_buf();

// The DSP's report that it has played a digit. An in-band digit is reported twice.
void dtmf_digit_played();

} // namespace oskel
