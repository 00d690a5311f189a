/*
 * Runs a phonesim as a child process and turns its output into assertions about one simulated
 * telephone. Commands go in as lines on its input, and it prints lines of a name and a value,
 * which are gathered by name in order of arrival. A numbered sync line, echoed after a command,
 * shows that the command has been dealt with. Waits then go through the gathered values with two
 * marks for each name, one for states and one for events.
 */
#include "desk/phone.h"

#include <csignal>
#include <filesystem>

#include "platform/text.h"

namespace desk {
namespace {

using platform::after;
using platform::before;
using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;
using testing::PrintToString;

constexpr size_t shown_log = 6000;

// A backslash starts four characters, of which the last two are hex digits. In "a\x0ab" the
// backslash is at 1, the digits at 3 and 4 give a line feed, and i moves on by 3 and then 1, to
// the "b" at 5.
std::string unescaped(std::string_view text) {
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool is_escape = text[i] == '\\';
        value += is_escape ? static_cast<char>(platform::to_int(platform::tail(text, i + 2).substr(0, 2), 16))
                           : text[i];
        i += is_escape ? 3 : 0;
    }
    return value;
}

} // namespace

phone::phone(options how) : options_(std::move(how)) {
    for (const auto& [path, content] : options_.files)
        root_.write(path, content);
    start();
}

phone::~phone() {
    // Read before the kill below, so that whatever the kill itself ends is not taken for a crash.
    read_changes();
    for (const std::string& end : changes_["ended"].values)
        EXPECT_TRUE(end.ends_with(" signal " + std::to_string(SIGKILL))) << end; // only a test sends that one
    EXPECT_EQ(changes_["error"].values, std::vector<std::string>{});
    simulator_->kill();

    for (const std::string program : {"oskel", "quorin"}) {
        const std::string log = root_.read("/var/log/" + program + ".log");
        for (const char* finding : {"ERROR: AddressSanitizer", ": runtime error: "})
            EXPECT_EQ(log.find(finding), std::string::npos) << program << " printed " << finding;
        // A finding reported just above counts as a failure too, so its log is printed. Of 10000
        // bytes the last 6000 appear, and the min keeps a shorter log whole.
        if (testing::Test::HasFailure() && !log.empty())
            std::cerr << "---- " << program << " ----\n"
                      << log.substr(log.size() - std::min(log.size(), shown_log));
    }
}

void phone::start() {
    std::vector<std::string> command = {support::program_path("phonesim"), "--earpiece",
                                        root_.path("/earpiece"), "--microphone",
                                        std::to_string(options_.voice)};
    command.insert(command.end(), {"--programs", options_.program_folder});
    command.push_back(options_.programs ? "--" : "--no-programs");
    command.insert(command.end(), options_.quorin_options.begin(), options_.quorin_options.end());
    simulator_.emplace(command, support::child::options{.environment = {"PHONE_ROOT=" + root_.path()}});
    // The new child's output begins at nothing, so the offset and the old values must go with the
    // old child. sync_count_ runs on.
    output_read_ = 0;
    changes_.clear();
    synchronise();
}

void phone::restart() {
    simulator_.reset();
    std::error_code still_written;
    // Removal is tried again for as long as it reports an error, since something may still be
    // writing there while the folder is emptied.
    while (std::filesystem::remove_all(root_.path("/tmp"), still_written), still_written)
        continue;
    start();
}

std::vector<std::string> phone::environment() {
    return {"PHONE_ROOT=" + root_.path(), "PHONE_HTTP_PORT=" + state("http-port")};
}

void phone::export_environment() {
    for (const std::string& variable : environment())
        setenv(std::string(before(variable, '=')).c_str(), std::string(after(variable, '=')).c_str(), 1);
}

// Takes whole lines only. From "screen a\nled" it files "a" under "screen" and sets output_read_
// to 9, and "led" waits there until the rest of its line has come.
void phone::read_changes() {
    const std::string output = simulator_->output();
    for (size_t end = 0; (end = output.find('\n', output_read_)) != std::string::npos;
         output_read_ = end + 1) {
        const auto line = std::string_view(output).substr(output_read_, end - output_read_);
        changes_[std::string(before(line, ' '))].values.push_back(unescaped(after(line, ' ')));
    }
}

void phone::synchronise() {
    // The growing number keeps an earlier echo from passing for this one, and the line end keeps
    // "sync 1" from matching "sync 12".
    const std::string line = "sync " + std::to_string(++sync_count_) + "\n";
    simulator_->write_input(line);
    if (!simulator_->prints(line))
        throw std::runtime_error("phonesim does not answer:\n" + simulator_->output());
    read_changes();
}

void phone::act(const std::string& action) {
    read_changes();
    // Marked before the action is written, so that even a state that it causes for a moment counts
    // as fresh. Event marks stay, for an event may be asked for several actions later.
    for (auto& [name, changes] : changes_)
        changes.first_fresh_state = changes.values.size();
    simulator_->write_input(action + "\n");
    synchronise();
}

void phone::dial(std::string_view keys) {
    for (const char key : keys)
        press({key});
}

std::vector<std::string> phone::history(const std::string& name) {
    synchronise();
    return changes_[name].values;
}

std::string phone::state(const std::string& name) {
    const auto values = history(name);
    return values.empty() ? "" : values.back();
}

// Moves first_fresh past each value that it looks at and stops just behind the match. With a, b, c
// and a wait for b, the mark ends at 2 and c is left for the next wait. Values passed over are not
// looked at again, so events have to be awaited in the order they come.
bool phone::wait_for(const std::string& name, size_t& first_fresh, const value_test& fits) {
    return support::eventually([&] {
        if (meanwhile)
            meanwhile();
        read_changes();
        const auto& values = changes_[name].values;
        while (first_fresh < values.size()) {
            if (fits(values[first_fresh++]))
                return true;
        }
        return false;
    });
}

AssertionResult phone::wait_for_state(const std::string& name, const std::string& wanted,
                                      const value_test& fits) {
    // A map leaves its elements in place when names are added, so this reference outlasts the
    // reads below.
    series& changes = changes_[name];
    // The present state goes first, and if it fits, everything before it is used up. Otherwise the
    // values since the mark are searched: a screen that went to "Ringing" and on to "Idle" still
    // satisfies a wait for "Ringing".
    if (fits(state(name))) {
        changes.first_fresh_state = changes.values.size();
        return AssertionSuccess();
    }
    if (wait_for(name, changes.first_fresh_state, fits))
        return AssertionSuccess();
    return AssertionFailure() << name << " is " << PrintToString(state(name)) << ", not "
                              << PrintToString(wanted);
}

AssertionResult phone::has(const std::string& name, const std::string& value) {
    return wait_for_state(name, value, [&](const std::string& seen) { return seen == value; });
}

AssertionResult phone::shows(const std::string& part_of_screen) {
    return wait_for_state("screen", part_of_screen, [&](const std::string& seen) {
        return seen.find(part_of_screen) != std::string::npos;
    });
}

AssertionResult phone::reports(const std::string& name, const std::string& value) {
    if (wait_for(name, changes_[name].first_fresh_event,
                 [&](const std::string& seen) { return seen == value; }))
        return AssertionSuccess();
    return AssertionFailure() << "no " << PrintToString(value) << " in " << PrintToString(history(name));
}

AssertionResult phone::hears(const std::vector<int>& tones) {
    const auto heard = support::listen_for(tones, [this] {
        if (meanwhile)
            meanwhile();
        return support::pcm_of(root_.read("/earpiece"));
    });
    if (heard == tones)
        return AssertionSuccess();
    return AssertionFailure() << "hears " << PrintToString(heard) << ", not " << PrintToString(tones);
}

} // namespace desk
