#include "support/linphone.h"

#include "platform/files.h"
#include "platform/text.h"
#include "support/network.h"
#include "support/peers.h"

namespace support {
namespace {

constexpr size_t wav_header_size = 44;

// 16-bit samples, 8000 a second, one channel.
std::string wav_of(const pcm& sound) {
    const auto word = [](uint32_t value, size_t size) {
        return std::string(reinterpret_cast<const char*>(&value), size);
    };
    const auto data_size = static_cast<uint32_t>(sound.size() * sizeof(int16_t));
    return "RIFF" + word(36 + data_size, 4) + "WAVEfmt " + word(16, 4) + word(1, 2) + word(1, 2) +
           word(8000, 4) + word(16000, 4) + word(2, 2) + word(16, 2) + "data" + word(data_size, 4) +
           std::string(reinterpret_cast<const char*>(sound.data()), data_size);
}

} // namespace

linphone::linphone(const options& how) : user_(how.user) {
    route_everything_to_loopback(); // it takes the network for down without a default route
    folder_.write("/linphonerc", platform::read_file(source_path("tests/peers/linphonerc")).value());
    folder_.write("/tone.wav", wav_of(tone_of(how.tone, 60)));
    folder_.write("/.local/share/linphone/.keep", "");
    // Its console would keep what it prints in a buffer while no terminal reads it. Looking for sound cards,
    // it makes the sound server's folder, which would otherwise be left in /tmp.
    process_.emplace(
        std::vector<std::string>{"stdbuf", "-oL", "linphonec", "-c", folder_.path("/linphonerc")},
        child::options{.environment = {"HOME=" + folder_.path(), "XDG_RUNTIME_DIR=" + folder_.path()},
                       .folder = folder_.path()});
    command("soundcard use files");
    command("play " + folder_.path("/tone.wav"));
    command("record " + folder_.path("/heard.wav"));
    command(platform::format("register sip:%s@127.0.0.1 sip:%s %s", user_.c_str(), kamailio::address,
                             kamailio::password));
    const bool registered = eventually([&] {
        command("status register");
        return process_->prints("registered, identity", platform::milliseconds(200));
    });
    if (!registered)
        throw std::runtime_error("linphone did not register:\n" + process_->output());
}

void linphone::command(std::string_view line) { process_->write_input(std::string(line) + "\n"); }

bool linphone::prints(std::string_view text) { return process_->prints(text); }

pcm linphone::heard() const { return pcm_of(platform::tail(folder_.read("/heard.wav"), wav_header_size)); }

std::vector<int> linphone::listen_for(const std::vector<int>& tones) const {
    return support::listen_for(tones, [this] { return heard(); });
}

} // namespace support
