#include "devices/mpd.h"

#include <fcntl.h>

#include "platform/files.h"
#include "platform/owners.h"
#include "platform/paths.h"
#include "platform/syscfg.h"
#include "platform/text.h"
#include "runtime/log.h"
#include "runtime/timer.h"

namespace oskel {
namespace {

constexpr std::string_view control_fifo = "/tmp/mpdctl";
constexpr milliseconds digit_time{800};
constexpr size_t max_spoken_length = 127;

constexpr std::pair<char, std::string_view> file_table[] = {
    {'0', "/usr/au/digit/0"}, {'1', "/usr/au/digit/1"}, {'2', "/usr/au/digit/2"},   {'3', "/usr/au/digit/3"},
    {'4', "/usr/au/digit/4"}, {'5', "/usr/au/digit/5"}, {'6', "/usr/au/digit/6"},   {'7', "/usr/au/digit/7"},
    {'8', "/usr/au/digit/8"}, {'9', "/usr/au/digit/9"}, {'.', "/usr/au/digit/dot"},
};

void play_timeout();

struct mpd_client {
    platform::unique_fd fifo;
    timer digit_timer{digit_time, play_timeout, "play_timeout"};
    std::string unspoken;
};

mpd_client mpd;

void play_timeout() {
    mpd_write("stop\n");
    if (mpd.unspoken.empty())
        return;
    if (const auto file = get_file(mpd.unspoken.front())) {
        mpd_load_digit(*file);
        mpd_write("play digit\n");
    }
    mpd.unspoken.erase(0, 1);
    start_timer(mpd.digit_timer, once);
}

} // namespace

bool mpd_init() {
    mpd.fifo.reset(open(platform::phone_path(control_fifo).c_str(), O_WRONLY | O_CLOEXEC));
    if (!mpd.fifo)
        logsyserr(0);
    return static_cast<bool>(mpd.fifo);
}

void mpd_write(std::string_view command) {
    if (mpd.fifo)
        platform::write_all(mpd.fifo.get(), command);
}

void mpd_load_file(std::string_view file) {
    mpd_write(platform::format("define music -loop 1 -A %s\n", std::string(file).c_str()));
}

void mpd_play_music() {
    mpd_write("stop\n");
    mpd_write("play music\n");
}

void mpd_load_digit(std::string_view file) {
    const std::string language = platform::getsyscfg("LANG").value_or("");
    const char* ending = language == "zh_CN" || language == "zh_TW" ? language.c_str() : "au";
    mpd_write(platform::format("define digit -A %s.%s\n", std::string(file).c_str(), ending));
}

void mpd_play_digit(std::string_view text) {
    if (!mpd.fifo)
        return;
    mpd.unspoken = platform::cut(text, max_spoken_length);
    start_timer(mpd.digit_timer, once);
}

void mpd_stop() {
    stop_timer(mpd.digit_timer);
    mpd.unspoken.clear();
    mpd_write("stop\n");
}

std::optional<std::string_view> get_file(char character) {
    for (const auto& [spoken, file] : file_table) {
        if (spoken == character)
            return file;
    }
    return std::nullopt;
}

} // namespace oskel
