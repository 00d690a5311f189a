#include "devices/audio.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "devices/board_settings.h"
#include "devices/file_playback.h"
#include "devices/gpio.h"
#include "devices/led.h"
#include "devices/mpd.h"
#include "devices/tones.h"
#include "platform/syscfg.h"
#include "platform/text.h"
#include "runtime/itimer.h"
#include "runtime/log.h"

namespace oskel {

std::unique_ptr<audio_device> audio;
int headset_enable = -1;

namespace {

constexpr std::string_view dsp_node = "/dev/vpdspctl";
constexpr size_t max_event_size = 128;
constexpr int max_path_attempts = 11;
constexpr milliseconds path_retry_pause{100};
constexpr milliseconds speaker_settling_time{60};
constexpr uint32_t microphone_gain_flag = 0x100;
constexpr uint32_t speaker_mode = 64;
constexpr uint32_t earpiece_mode = 0;
constexpr int default_volume = 1;

timer retry_timer{seconds(5), create_audio, "create_audio"};

void dspctl_callback(audio_device& device, int mask, int fd) {
    if (!(mask & sock_readable))
        return;
    std::array<uint8_t, max_event_size> event{};
    const ssize_t size = read(fd, event.data(), event.size());
    if (size < 0)
        logsyserr(0);
    else if (size == 0 && mask & sock_failed)
        device.dsp_watch.reset();
    else if (event[0] == dsp_digit_played_event)
        dtmf_digit_played();
}

// False when there is nothing to switch.
bool begin_switch(audio_path path) {
    mute_led(false);
    if (!audio)
        return false;
    // The driver ends a mute only when the path changes.
    if (audio->path == path && std::exchange(audio->muted, false))
        dsp_mute(mute_mode::off);
    return audio->path != path;
}

bool set_path(audio_path path) {
    for (int attempt = 1; !dsp_try(audio->dsp, dsp_request::path, static_cast<uint32_t>(path)); ++attempt) {
        dlog(0, "set afe error! %m");
        if (attempt == max_path_attempts) {
            logsyserr(0);
            audio->path = audio_path::unset; // so that the next switch, to any path, is not taken as done
            return false;
        }
        platform::sleep_for(path_retry_pause);
    }
    audio->path = path;
    return true;
}

void set_microphone_gain(std::string_view key) {
    const auto gain = static_cast<uint32_t>(board_setting(key).value_or(0));
    dsp_send(audio->dsp, dsp_request::microphone_gain, microphone_gain_flag | gain);
}

// The speaker's filter starts from the state that the driver had on the last other path.
void leave_speaker_mode() {
    dsp_read_echo_canceller(audio->dsp, audio->echo_canceller);
    dsp_send(audio->dsp, dsp_request::mode, earpiece_mode);
}

void finish_switch(std::string_view volume_key) {
    set_gain(stored_volume(volume_key));
    audio->muted = false;
}

void reset_outputs() {
    headset_ctl(true);
    mute_led(false);
    speaker_led(false);
    hold_led_blinking(false);
    msg_led_blinking(msg_led_mode::off);
}

} // namespace

bool create_audio() {
    audio.reset();
    auto dsp = platform::device_open(dsp_node);
    if (!dsp) {
        logsyserr(0);
        start_timer(retry_timer, once);
        return false;
    }
    stop_timer(retry_timer);
    if (!mpd_init()) {
        logfail(0);
        return false;
    }
    audio = std::make_unique<audio_device>();
    audio->dsp = std::move(*dsp);
    switch_to_handset();
    register_itimer(file_playback_alarm);
    audio->dsp_watch = sock_watch(audio->dsp.fd.get(), POLLIN, {*audio, dspctl_callback});
    if (vpdsp_gpio_config(audio->dsp))
        reset_outputs();
    return true;
}

void switch_to_handset() {
    if (!begin_switch(audio_path::handset))
        return;
    leave_speaker_mode();
    set_microphone_gain("VPDSP_VGC_E");
    if (set_path(audio_path::handset))
        finish_switch("HANDSET_VOL");
}

void switch_to_speaker(bool hook_is_idle) {
    // Also when the speaker is in use already: a call may be answered on it while its ringer is muted.
    if (dsp_mute(mute_mode::off))
        audio->muted = false;
    if (!begin_switch(audio_path::speaker) || !set_path(audio_path::speaker))
        return;
    set_microphone_gain("VPDSP_VGC_MIC");
    dsp_send(audio->dsp, dsp_request::mode, speaker_mode);
    platform::sleep_for(speaker_settling_time);
    fputs("set G.168 filter\n", stderr);
    dsp_write_echo_canceller(audio->dsp, audio->echo_canceller);
    finish_switch(hook_is_idle ? "RING_VOL" : "SPEAKER_VOL");
}

void switch_to_headset() {
    if (!begin_switch(audio_path::headset))
        return;
    headset_ctl(false);
    if (!set_path(audio_path::headset))
        return;
    set_microphone_gain("VPDSP_VGC_H_MIC");
    leave_speaker_mode();
    finish_switch("HEADSET_VOL");
}

int stored_volume(std::string_view key) {
    const std::string text = platform::getsyscfg(key).value_or("");
    return text.empty() ? default_volume : platform::to_int(text);
}

bool set_gain(int gain) {
    return audio && dsp_send(audio->dsp, dsp_request::gain, static_cast<uint32_t>(gain));
}
void set_speaker_gain() { set_gain(stored_volume("SPEAKER_VOL")); }
void set_ringer_gain() { set_gain(stored_volume("RING_VOL")); }

bool dsp_mute(mute_mode mode) {
    if (!audio)
        return false;
    if (mode != mute_mode::ringer)
        mute_led(mode == mute_mode::microphone);
    return dsp_send(audio->dsp, dsp_request::mute, static_cast<uint32_t>(mode));
}

void headset_ctl(bool on) { LIGHT(headset_enable, false, on && platform::getsyscfg("HEADSET_CTL") != "0"); }

bool dsp_play_music(std::string_view file) {
    if (!audio)
        return false;
    checkpoint(0);
    audio->music = true;
    mpd_load_file(file);
    mpd_play_music();
    return true;
}

bool dsp_stop_music() {
    if (!audio)
        return false;
    audio->music = false;
    audio->dtmf_queue.clear();
    mpd_stop();
    return true;
}

bool dsp_play_digit(std::string_view text) {
    if (audio)
        mpd_play_digit(text);
    return audio != nullptr;
}

} // namespace oskel
