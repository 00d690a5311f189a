/*
 * Carries voice between the handset and the open channels of all lines, one frame at a time.
 * serve() first lets the clients' requests open, change or close channels, then collects the
 * channels that are left and carries the frames that are due. The microphone's mute is read from
 * the panel, which also gets the sound level, the digits and the list of channels.
 */
#include "simulator/gateway.h"

#include <sys/socket.h>

#include "platform/text.h"

namespace phonesim {
namespace {

// After a longer stall the missed frames are skipped, not sent in a burst.
constexpr platform::milliseconds longest_catch_up{200};

// Such as "ulaw:on".
std::string summary_of(const std::vector<channel*>& open) {
    // Indexed by the number of the channel_mode, so the order must match it.
    constexpr const char* mode_names[] = {"off", "on", "conference"};
    std::string summary;
    for (const channel* each : open)
        summary += (summary.empty() ? "" : " ") + each->format_name() + ':' +
                   mode_names[static_cast<int>(each->mode)];
    return summary;
}

// In a conference each party also hears the others, but not itself.
frame sound_for(const channel& party, frame spoken, const std::vector<channel*>& open) {
    for (const channel* other : open) {
        if (other != &party && party.mode == channel_mode::conference &&
            other->mode == channel_mode::conference)
            mix_into(spoken, other->heard);
    }
    return spoken;
}

} // namespace

gateway::gateway(panel& out, int lines, microphone input, earpiece output)
    : panel_(out), line_count_(lines), microphone_(std::move(input)), earpiece_(std::move(output)) {
    start();
}

void gateway::start() {
    // Counts from the lines already there, so a second start() adds none, and one after stop()
    // makes them all again.
    for (auto index = std::ssize(lines_); index < line_count_; ++index)
        lines_.push_back({listen_at("/tmp/mg" + std::to_string(index), SOCK_STREAM)});
}

// The pointers hold until a channel is closed or a session goes, so serve() collects them after
// the requests are done.
std::vector<channel*> gateway::channels() {
    std::vector<channel*> open;
    for (line& each : lines_) {
        for (gateway_session& session : each.sessions) {
            for (auto& entry : session.channels)
                open.push_back(&entry.second);
        }
    }
    return open;
}

void gateway::carry_frame(const std::vector<channel*>& open) {
    frame heard{};
    // All channels receive before any is sent to, because a conference mixes what the others heard
    // in this same frame. A channel that is off is still read, so its digits are reported though
    // its sound is dropped.
    for (channel* each : open) {
        each->heard = each->stream.receive();
        if (!each->is_on())
            each->heard = {};
        mix_into(heard, each->heard);
        for (const char digit : each->stream.take_digits())
            panel_.report("dtmf-received", {digit});
    }
    earpiece_.play(heard);
    panel_.show("level", std::to_string(level_of(heard)));

    // Captured even when muted, and then replaced by silence; conference parties still hear each
    // other.
    frame spoken = microphone_.capture();
    if (panel_.value("mute") == "microphone")
        spoken = {};
    for (channel* each : open)
        each->stream.send(each->is_on() ? std::optional(sound_for(*each, spoken, open)) : std::nullopt);
}

void gateway::serve(wait_list& next) {
    for (line& each : lines_) {
        serve_clients(each.listener, each.sessions, next, [this](gateway_session& session) {
            answer_requests(session, panel_);
            return true;
        });
    }
    const auto open = channels();
    panel_.show("channels", summary_of(open));

    const platform::instant now = platform::now();
    if (now - next_frame_ > longest_catch_up)
        next_frame_ = now;
    for (; next_frame_ <= now; next_frame_ += frame_time)
        carry_frame(open);
    // Without channels the frames go on until the level is back at 0; otherwise the panel would
    // keep the last loud value.
    if (!open.empty() || microphone_.is_connected() || earpiece_.is_connected() ||
        panel_.value("level") != "0")
        next.wake_at(next_frame_);
}

} // namespace phonesim
