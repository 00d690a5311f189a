/*
 * Runs a softphone as a child process and steers it over a local TCP connection. Commands and
 * waits for events both poll `receive()`, which sorts what arrives into the one latest response
 * and a queue of events. What the phone hears is read from the recordings in its scratch folder,
 * which also holds its configuration.
 */
#include "support/baresip.h"

#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/files.h"
#include "platform/text.h"
#include "support/network.h"
#include "support/peers.h"

namespace support {
namespace {

using platform::format;

constexpr size_t wav_header_size = 44;

bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

} // namespace

baresip::baresip(const options& how) {
    const uint16_t control_port = how.port + 2;
    folder_.write("/config", format("sip_listen 127.0.0.1:%d\nctrl_tcp_listen 127.0.0.1:%d\n"
                                    "rtp_ports 20000-29999\naudio_source ausine,%d\n",
                                    how.port, control_port, how.tone) +
                                 platform::read_file(source_path("tests/peers/baresip.config")).value());
    folder_.write("/accounts",
                  format("<sip:%s@%s>;auth_pass=%s;regint=%d;answermode=%s%s\n", how.user.c_str(),
                         kamailio::address, kamailio::password, how.registers ? 600 : 0,
                         how.answers ? "auto" : "manual", how.account.c_str()));
    process_.emplace(std::vector<std::string>{"baresip", "-4", "-f", folder_.path()},
                     child::options{.folder = folder_.path()});

    // The phone may not listen yet when the child has just started, so connecting is retried.
    // Registration is asked for only when the options want it.
    if (!eventually([&] { return static_cast<bool>(control_ = tcp_connect(control_port)); }) ||
        (how.registers && !eventually([&] { return holds(command("reginfo"), "OK"); })))
        throw std::runtime_error("baresip did not start:\n" + process_->output());
}

// Each message is a netstring: "<length>:<JSON>,".
void baresip::receive() {
    char block[4096];
    for (ssize_t size = 0; (size = recv(control_.get(), block, sizeof block, MSG_DONTWAIT)) > 0;)
        unread_.append(block, static_cast<size_t>(size));

    // Takes out complete messages only; a partial one stays in `unread_` for the next call. Of
    // "5:hello" all five bytes are there, but the size must exceed the length, so it waits for the
    // comma.
    for (;;) {
        const auto length = static_cast<size_t>(platform::to_int(unread_));
        const std::string_view rest = platform::after(unread_, ':');
        if (rest.size() <= length)
            return;
        std::string message = platform::cut(rest, length);
        // `rest` is a view into `unread_`, so the message is copied out and the remainder built as
        // a new string before `unread_` changes.
        unread_ = std::string(rest.substr(length + 1));
        if (holds(message, "\"response\":true"))
            response_ = std::move(message);
        else
            events_.push_back(std::move(message));
    }
}

std::string baresip::command(std::string_view name, std::string_view parameter) {
    const std::string json = format(R"({"command":"%s","params":"%s"})", std::string(name).c_str(),
                                    std::string(parameter).c_str());
    const std::string message = format("%zu:%s,", json.size(), json.c_str());
    // Dropping the earlier response first keeps it from being taken for the answer to this
    // command. If none comes in time, the result is empty.
    response_.reset();
    send(control_.get(), message.data(), message.size(), MSG_NOSIGNAL);
    eventually([&] {
        receive();
        return response_.has_value();
    });
    return response_.value_or("");
}

bool baresip::reports(std::string_view event, std::string_view detail) {
    // The closing quote keeps "TRANSFER" from matching "TRANSFER_FAILED".
    const std::string type = R"("type":")" + std::string(event) + '"';
    return eventually([&] {
        receive();
        const auto found = std::ranges::find_if(
            events_, [&](const std::string& json) { return holds(json, type) && holds(json, detail); });
        if (found == events_.end())
            return false;
        // Events ahead of the match go as well, so tests must wait for events in the order they
        // occur. A failed wait removes nothing.
        events_.erase(events_.begin(), found + 1);
        return true;
    });
}

// A recording's header is completed only when its call ends, but the samples are written as they come.
pcm baresip::heard() const {
    // The set sorts the names, which puts the calls' samples in order of time.
    std::set<std::string> recordings; // named by their time
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
        if (entry.path().string().ends_with("-dec.wav"))
            recordings.insert(entry.path());
    }
    std::string samples;
    for (const std::string& path : recordings)
        samples += platform::tail(platform::read_file(path).value_or(""), wav_header_size);
    return pcm_of(samples);
}

std::vector<int> baresip::listen_for(const std::vector<int>& tones) const {
    // Without the namespace the name would find this member instead of the free function.
    return support::listen_for(tones, [this] { return heard(); });
}

} // namespace support
