// One party of a call: the real quorin with a simulator's media gateway, registered with the test's Kamailio.
// The test is its user interface.
#pragma once

#include <deque>

#include "desk/phone.h"
#include "support/baresip.h"

namespace agent {

using testing::AssertionResult;

class party {
public:
    // Its SIP port is 6000 plus its number, and its microphone picks up the tone.
    party(int number, int tone, const std::vector<std::string>& more_options = {});

    const std::string& number() const { return number_; }
    int tone() const { return tone_; }
    desk::phone& hardware() { return hardware_; }

    // Waits until it is registered and linked to its gateway.
    [[nodiscard]] AssertionResult is_ready();
    [[nodiscard]] AssertionResult links_to_gateway();

    // Commands, in the agent's own words.
    void send(std::initializer_list<std::string_view> commands);

    // Waits for a text that begins so, after the one found last.
    [[nodiscard]] AssertionResult says(std::string_view beginning);

    // What it has said since the text found last, without waiting.
    std::deque<std::string> told();

    // Lifts the handset and dials.
    void dial(std::string_view target) { send({"hd", target}); }

    // Waits for the caller's ring and answers it.
    [[nodiscard]] AssertionResult answers(const std::string& caller);

    [[nodiscard]] AssertionResult hears(const std::vector<int>& tones) { return hardware_.hears(tones); }

    // These wait until that is all that the gateway has left.
    [[nodiscard]] AssertionResult has_channels(const std::string& summary);
    [[nodiscard]] AssertionResult has_no_call() { return has_channels(""); }
    [[nodiscard]] AssertionResult has_one_call() { return has_channels("ulaw:on"); }

private:
    void receive();

    std::string number_;
    int tone_;
    desk::phone hardware_;
    platform::unique_fd link_;
    std::deque<std::string> texts_;
    support::child program_;
};

// Each hears the other's tone and no third one.
[[nodiscard]] AssertionResult hear_each_other(party& one, party& other);
[[nodiscard]] AssertionResult hear_each_other(party& one, support::baresip& other, int other_tone);

// Neither hears anything for half a second.
[[nodiscard]] AssertionResult hear_nothing(party& one, support::baresip& other);

} // namespace agent
