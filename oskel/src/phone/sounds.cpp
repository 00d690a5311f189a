#include "phone/sounds.h"

#include "phone/hook.h"

namespace oskel {

void sound_through_speaker() { switch_to_speaker(hook_in_idle()); }

void stop_tone() { gen_tone(tone::stop); }

void replace_tone(tone which) {
    stop_tone();
    gen_tone(which);
}

void stop_tone_and_music() {
    stop_tone();
    dsp_stop_music();
}

void sound_alert() {
    sound_through_speaker();
    set_gain(max_gain);
    replace_tone(tone::alert);
}

} // namespace oskel
