#include "devices/file_playback.h"

#include <sys/eventfd.h>

#include <cerrno>
#include <csignal>

#include "devices/audio.h"
#include "devices/mpd.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/syscfg.h"
#include "platform/text.h"
#include "runtime/itimer.h"
#include "runtime/log.h"

namespace oskel {
namespace {

using platform::unique_fd;

constexpr uint8_t samples_per_packet = 20;
constexpr int packets_per_tick = 4;
constexpr size_t max_digits = 127;
constexpr uint32_t stop_all_playback = 0xff0000;

struct playback_packet {
    uint16_t kind = 1;
    uint8_t sample_count = samples_per_packet;
    uint8_t sequence = 0;
    uint16_t running_count = 0;
    std::array<uint16_t, 61> samples{}; // the driver takes packets of one size, whatever they hold
};
static_assert(sizeof(playback_packet) == 128);

struct file_playback {
    unique_fd output;
    std::string data;
    size_t position = 0;
    std::string digits; // still to come
    playback_packet packet;
    unique_fd ticks{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    sock_watch tick_watch;
};

std::unique_ptr<file_playback> playback;

// A signal handler may not load files or log, so it only passes the tick to the loop.
volatile sig_atomic_t tick_fd = -1;

std::optional<std::string> load_audio_file(const std::string& name) {
    if (name.find('.', name.rfind('/') + 1) != std::string::npos)
        return platform::read_file(name);
    auto data = platform::read_file(name + "." + platform::getsyscfg("LANG").value_or(""));
    return data ? data : platform::read_file(name + ".au");
}

// Moves on through the digits when a file is used up.
bool has_samples(file_playback& p) {
    while (p.position + sizeof(uint16_t) > p.data.size()) {
        if (p.digits.empty())
            return false;
        const auto file = get_file(p.digits.front());
        p.digits.erase(0, 1);
        p.data = file ? load_audio_file(platform::phone_path(*file)).value_or("") : "";
        p.position = 0;
    }
    return true;
}

bool send_packet(file_playback& p) {
    auto bytes = platform::bytes_of(platform::tail(p.data, p.position));
    p.packet.samples = {};
    for (size_t index = 0; index < samples_per_packet && bytes.size() >= sizeof(uint16_t); ++index) {
        p.packet.samples[index] = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
        bytes = bytes.subspan(sizeof(uint16_t));
    }
    if (write(p.output.get(), &p.packet, sizeof p.packet) < 0)
        return false;
    p.position = p.data.size() - bytes.size();
    ++p.packet.sequence;
    p.packet.running_count += samples_per_packet;
    return true;
}

void playback_tick(file_playback& p, int, int fd) {
    eventfd_t count = 0;
    eventfd_read(fd, &count);
    for (int sent = 0; sent < packets_per_tick; ++sent) {
        if (!has_samples(p))
            return dsp_stop_playback();
        if (!send_packet(p)) {
            if (errno != EAGAIN) {
                logsyserr(0);
                dsp_stop_playback();
            }
            return;
        }
    }
}

bool start_playback(unique_fd output, std::string data, std::string digits) {
    dsp_stop_playback();
    auto p = std::make_unique<file_playback>();
    p->output = std::move(output);
    p->data = std::move(data);
    p->digits = std::move(digits);
    if (!audio || !p->ticks || !has_samples(*p)) {
        logfail(0);
        return false;
    }
    p->tick_watch = sock_watch(p->ticks.get(), POLLIN, {*p, playback_tick});
    tick_fd = p->ticks.get();
    playback = std::move(p);
    return true;
}

} // namespace

bool dsp_playback_file(unique_fd output, std::string_view name) {
    return start_playback(std::move(output), load_audio_file(std::string(name)).value_or(""), {});
}

bool dsp_playback_digits(unique_fd output, std::string_view text) {
    return start_playback(std::move(output), {}, platform::cut(text, max_digits));
}

void dsp_stop_playback() {
    if (!playback)
        return;
    stop_itimer();
    tick_fd = -1;
    dsp_send(audio->dsp, dsp_request::stop_playback, stop_all_playback);
    dlog(0, "!!!!!!!!!!!stop music fd=%d!!!!!!!!!!!!!!!", playback->output.get());
    playback.reset();
}

void file_playback_alarm() {
    if (tick_fd >= 0)
        eventfd_write(tick_fd, 1);
}

} // namespace oskel
