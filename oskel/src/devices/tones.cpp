#include "devices/tones.h"

#include "devices/audio.h"
#include "runtime/log.h"
#include "runtime/timer.h"

namespace oskel {
namespace {

constexpr std::string_view dtmf_digits = "123456789*0#"; // in the order of their codes, from 1
constexpr size_t max_waiting_digits = 127;
constexpr uint32_t inband_dtmf_base = 0x8300;
constexpr uint32_t local_dtmf_base = 0x8100;

void indication();

timer indication_timer{seconds(30), indication, "indication"};

void indication() {
    gen_tone(tone::silence);
    gen_tone(tone::beep);
    start_timer(indication_timer, once);
}

// A digit that the DSP refuses is never reported as played, so it must not stay at the head of the queue.
bool play_first_digit() {
    std::string& queue = audio->dtmf_queue;
    while (!queue.empty() && !gen_dtmf(queue.front(), audio->dtmf_inband))
        queue.erase(0, 1);
    return !queue.empty();
}

} // namespace

bool gen_tone(tone which) {
    if (!audio)
        return false;
    const auto value = static_cast<uint32_t>(which);
    dsp_try(audio->dsp, dsp_request::tone, static_cast<uint32_t>(tone::stop));
    dlog(0, "gen tone: %x", value);
    return dsp_send(audio->dsp, dsp_request::tone, value);
}

void gen_indication_tone(int interval_seconds) {
    indication_timer.interval = seconds(interval_seconds);
    indication();
}

void stop_indication() { stop_timer(indication_timer); }

bool dsp_play_dtmf(char digit, bool inband) {
    if (!audio)
        return false;
    audio->dtmf_inband = inband;
    std::string& queue = audio->dtmf_queue;
    if (dtmf_digits.find(digit) == std::string_view::npos || queue.size() >= max_waiting_digits)
        return false;
    queue += digit;
    if (queue.size() == 1)
        return play_first_digit();
    dlog(0, "add dtmf_q=%s", queue.c_str());
    return true;
}

bool gen_dtmf(char digit, bool inband) {
    const size_t index = dtmf_digits.find(digit);
    if (!audio || index == std::string_view::npos)
        return false;
    const auto code = static_cast<uint32_t>(index + 1);
    dlog(0, "gen dtmf %d", static_cast<int>(code));
    audio->dtmf_completions_pending = inband ? 2 : 1;
    dsp_try(audio->dsp, dsp_request::dtmf, inband_dtmf_base);
    return dsp_send(audio->dsp, dsp_request::dtmf, (inband ? inband_dtmf_base : local_dtmf_base) + code);
}

void clear_dtmf_buf() {
    if (!audio)
        return;
    audio->dtmf_queue.clear();
    audio->dtmf_completions_pending = 0;
}

void dtmf_digit_played() {
    if (!audio)
        return;
    std::string& queue = audio->dtmf_queue;
    int& pending = audio->dtmf_completions_pending;
    pending -= pending > 0;
    if (queue.empty() || pending > 0)
        return;

    queue.erase(0, 1);
    if (!queue.empty())
        dlog(0, "gen next dtmf %c(%d)", queue.front(), queue.front());
    if (!play_first_digit() && !audio->muted)
        dsp_mute(mute_mode::off);
}

} // namespace oskel
