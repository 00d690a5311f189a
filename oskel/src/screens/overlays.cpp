#include "screens/overlays.h"

#include <algorithm>

#include "phone/hook.h"
#include "phone/settings.h"
#include "phone/sounds.h"
#include "platform/syscfg.h"
#include "runtime/log.h"
#include "screens/display.h"
#include "ui/ui_output.h"

namespace oskel {
namespace {

constexpr int max_contrast = 4;

struct level {
    const char* label;
    const char* key;
    int highest;
    int value = 0;
};

level ring_vol{"RING", "RING_VOL", max_gain};
level handset_vol{"HANDSET", "HANDSET_VOL", max_gain};
level headset_vol{"HEADSET", "HEADSET_VOL", max_gain};
level spk_vol{"SPEAKER", "SPEAKER_VOL", max_gain};
level lcd{"LCD", "LCD_CONTRAST", max_contrast};

void save(std::initializer_list<const level*> levels) {
    const auto store = [](const level* each) {
        return platform::setsyscfg(each->key, std::to_string(each->value));
    };
    if (!std::ranges::all_of(levels, store) || !platform::syscfg_save())
        logsyserr(0);
}

void save_settings() {
    close_channel(*oskel, ui_channel::overlay);
    save({&ring_vol, &handset_vol, &headset_vol, &spk_vol});
}

void save_contrast_settings() {
    save({&lcd});
    refresh_screen(*oskel);
}

timer volume_timer{seconds(1), save_settings, "save_settings"};
timer contrast_timer{seconds(1), save_contrast_settings, "save_contrast_settings"};

void step(level& stepped, std::string_view key) {
    stepped.value = key.starts_with('r') ? std::clamp(stepped.value, -1, stepped.highest - 1) + 1
                                         : std::clamp(stepped.value, 1, stepped.highest + 1) - 1;
}

std::string level_text(const level& shown) {
    const bool ringer_off = &shown == &ring_vol && shown.value == 0;
    return text_line(translated(shown.label) + ": " +
                     (ringer_off ? "RING OFF" : std::string(shown.value, '*')));
}

level& volume_in_use() {
    switch (current_audio_path()) {
    case audio_path::handset: return handset_vol;
    case audio_path::headset: return headset_vol;
    case audio_path::speaker: return hook_in_idle() ? ring_vol : spk_vol;
    default: return spk_vol;
    }
}

} // namespace

void set_volume(oskel_app& phone, std::string_view key) {
    if (!audio)
        return;
    change_channel(phone, ui_channel::overlay);
    level& volume = volume_in_use();
    step(volume, key);
    set_gain(volume.value);
    ui_client_display2(phone, level_text(volume));
    if (&volume == &ring_vol)
        dsp_mute(volume.value == 0 ? mute_mode::ringer : mute_mode::off);
    start_timer(volume_timer, once);
}

void set_lcd_contrast(oskel_app& phone, std::string_view key) {
    step(lcd, key);
    ui_client_display(phone, level_text(lcd));
    ui_client_set_lcd_contrast(phone, std::to_string(lcd.value + 1));
    start_timer(contrast_timer, once);
}

void load_gain_settings(oskel_app& phone) {
    for (level* each : {&ring_vol, &handset_vol, &headset_vol, &spk_vol})
        each->value = stored_volume(each->key);
    lcd.value = setting_number(lcd.key, 0);
    ui_client_set_lcd_contrast(phone, std::to_string(lcd.value));
}

} // namespace oskel
