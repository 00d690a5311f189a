/*
 * Runs the agent as a child process and plays its user interface over Unix datagram sockets.
 * Commands go out through send(); the texts that come back gather in texts_, which receive() fills
 * and says() empties up to its match. says() and has_channels() poll until their condition holds
 * or eventually() gives up, and then report what was there instead. The free functions at the end
 * compare tones to show whether voice passes between two sides.
 */
#include "party.h"

#include <algorithm>
#include <array>

#include "platform/text.h"
#include "platform/unix_socket.h"
#include "support/peers.h"

namespace agent {
namespace {

using testing::AssertionFailure;
using testing::AssertionSuccess;
using testing::PrintToString;

constexpr int first_sip_port = 6000;

// For number 100 the port is 6000 + 100 = 6100, so parties with different numbers do not collide.
// The caller's options come last, after the defaults that they may repeat.
std::vector<std::string> command_line(int number, const std::vector<std::string>& more_options) {
    const std::string user = std::to_string(number);
    std::vector<std::string> command = {support::program_path("quorin"), "-u", user, "-l", user};
    command.insert(command.end(), {"-s", support::kamailio::address, "-p", support::kamailio::password});
    command.insert(command.end(), {"--lport", std::to_string(first_sip_port + number), "--obddtmf", "1"});
    command.insert(command.end(), more_options.begin(), more_options.end());
    return command;
}

} // namespace

// Members are built in the order of their declaration: the simulator's root exists before the
// socket is bound in it, and the socket before the agent starts, so its first texts have somewhere
// to go.
party::party(int number, int tone, const std::vector<std::string>& more_options)
    : number_(std::to_string(number)), tone_(tone),
      hardware_({.programs = false,
                 .voice = tone,
                 .files = {{"/etc/resolv.conf", "nameserver 127.0.0.1\n"}, {"/etc/hosts", ""}}}),
      link_(platform::unix_bind(hardware_.root().path("/tmp/.oskel0"), SOCK_DGRAM | SOCK_NONBLOCK)),
      program_(command_line(number, more_options), {.environment = hardware_.environment()}) {
    // The callback keeps this party's address, so the party must not move while hardware_ can call
    // it.
    hardware_.meanwhile = [this] { receive(); };
}

AssertionResult party::is_ready() {
    const AssertionResult registered = says("SVRD");
    return registered ? links_to_gateway() : registered;
}

// The link shows only in the log, which then lists the codec map.
AssertionResult party::links_to_gateway() {
    if (program_.prints("PCMU/8000\tulaw\tulaw"))
        return AssertionSuccess();
    return AssertionFailure() << number_ << " has no link to its gateway";
}

void party::send(std::initializer_list<std::string_view> commands) {
    const sockaddr_un line = platform::unix_address(hardware_.root().path("/tmp/.oskel_cli0")).value();
    for (const std::string_view command : commands) {
        const std::string text = std::string(command) + "\n";
        EXPECT_EQ(sendto(link_.get(), text.data(), text.size(), 0, platform::as_sockaddr(line), sizeof line),
                  std::ssize(text))
            << command;
    }
}

void party::receive() {
    std::array<char, 1024> buffer{};
    // Drains what is queued: the socket does not block, so an empty queue gives -1 and ends the
    // loop. An empty datagram has size 0 and is kept as an empty text.
    for (ssize_t size = 0; (size = recv(link_.get(), buffer.data(), buffer.size(), 0)) >= 0;)
        texts_.emplace_back(platform::before({buffer.data(), static_cast<size_t>(size)}, '\0'));
}

AssertionResult party::says(std::string_view beginning) {
    const bool said = support::eventually([&] {
        receive();
        const auto found = std::ranges::find_if(
            texts_, [&](const std::string& text) { return text.starts_with(beginning); });
        if (found == texts_.end())
            return false;
        // Drops the match and what came before it. With "ci(200," and "rg" queued, says("rg")
        // empties the queue, and a later says("ci(") needs a new ring; so tests must ask in the
        // order of events.
        texts_.erase(texts_.begin(), found + 1);
        return true;
    });
    if (said)
        return AssertionSuccess();
    return AssertionFailure() << number_ << " never said \"" << beginning << "\", only "
                              << PrintToString(texts_);
}

std::deque<std::string> party::told() {
    receive();
    return texts_;
}

AssertionResult party::answers(const std::string& caller) {
    // The comma ends the number, so a caller 1000 is not taken for 100.
    const AssertionResult rings = says("ci(" + caller + ",");
    if (!rings)
        return rings;
    send({"hd"});
    return says("CONNECTED");
}

AssertionResult party::has_channels(const std::string& summary) {
    if (support::eventually([&] { return hardware_.state("channels") == summary; }))
        return AssertionSuccess();
    return AssertionFailure() << number_ << " has the channels "
                              << PrintToString(hardware_.state("channels"));
}

AssertionResult hear_each_other(party& one, party& other) {
    if (AssertionResult heard = one.hears({other.tone()}); !heard)
        return heard << " at " << one.number();
    return other.hears({one.tone()}) << " at " << other.number();
}

AssertionResult hear_each_other(party& one, support::baresip& other, int other_tone) {
    if (const std::vector<int> heard = other.listen_for({one.tone()}); heard != std::vector{one.tone()})
        return AssertionFailure() << "baresip hears " << PrintToString(heard);
    return one.hears({other_tone}) << " at " << one.number();
}

// The softphone records nothing while no RTP arrives, so the telephone's earpiece measures the time.
AssertionResult hear_nothing(party& one, support::baresip& other) {
    AssertionResult silence = AssertionFailure();
    support::eventually([&] {
        // Marks the end of the recording before the telephone listens, so that sound from earlier
        // tries does not count.
        const size_t recorded = other.heard().size();
        silence = one.hears({}) << " at " << one.number();
        const support::pcm sound = other.heard();
        if (const auto tones = support::tones_in(std::span(sound).subspan(recorded)); !tones.empty())
            silence = AssertionFailure() << "baresip hears " << PrintToString(tones);
        return static_cast<bool>(silence);
    });
    return silence;
}

} // namespace agent
