// A simulated telephone on the test's desk: a phonesim, driven through its pipe. simulator/pipe.h lists the
// names of the keys, states and events. A private_network comes first.
#pragma once

#include <map>

#include <gtest/gtest.h>

#include "support/audio.h"
#include "support/child.h"
#include "support/scratch.h"

namespace desk {

class phone {
public:
    struct options {
        bool programs = true;                          // false: phonesim starts neither oskel nor quorin
        int voice = 0;                                 // the tone that its microphone picks up, in Hz
        std::map<std::string, std::string> files = {}; // by built-in path: "/etc/syscfg", "/www/pages/a.xml"
        std::vector<std::string> quorin_options = {};
        std::string program_folder = support::program_path("");
    };

    // Returns once all its sockets listen.
    explicit phone(options how);

    // Fails the test when a program has crashed or its log holds a sanitizer's finding.
    ~phone();

    // Its PHONE_ROOT. The web server reads a file under /www anew for each request.
    const support::scratch_folder& root() const { return root_; }

    // PHONE_ROOT and PHONE_HTTP_PORT, for a child::options, or set in this process.
    std::vector<std::string> environment();
    void export_environment();

    // Runs again and again during every wait: the place to turn the loop of code that runs in the test
    // itself.
    std::function<void()> meanwhile;

    // Each action has been carried out when its call returns.
    void act(const std::string& action);
    void press(const std::string& key) { act("key " + key); }
    void dial(std::string_view keys);
    void type(const std::string& text) { act("type " + text); }
    void lift() { act("hook up"); }
    void hang_up() { act("hook down"); }

    // Takes the power away and gives it back: whatever was under /tmp is lost.
    void restart();

    // A state as it is now, after all that has been sent to the simulator so far.
    std::string state(const std::string& name);
    std::string screen() { return state("screen"); }

    // These wait for a state. One that has come and gone since the last action, or since the last wait for
    // it, counts too.
    [[nodiscard]] testing::AssertionResult has(const std::string& name, const std::string& value);
    [[nodiscard]] testing::AssertionResult shows(const std::string& part_of_screen);
    [[nodiscard]] testing::AssertionResult lights(const std::string& led) { return has("led." + led, "on"); }

    // Waits for an event after the one of that name found last: reports("http", "POST /a.xml name=Bob").
    [[nodiscard]] testing::AssertionResult reports(const std::string& name, const std::string& value);

    // Every value of that name so far, such as all "http" requests.
    std::vector<std::string> history(const std::string& name);

    // Listens from now on until the earpiece gives just these tones; none is silence.
    [[nodiscard]] testing::AssertionResult hears(const std::vector<int>& tones);

private:
    struct series {
        std::vector<std::string> values;
        size_t first_fresh_state = 0;
        size_t first_fresh_event = 0;
    };
    using value_test = std::function<bool(const std::string&)>;

    void start();
    void read_changes();
    void synchronise();
    bool wait_for(const std::string& name, size_t& first_fresh, const value_test& fits);
    testing::AssertionResult wait_for_state(const std::string& name, const std::string& wanted,
                                            const value_test& fits);

    options options_;
    support::scratch_folder root_;
    std::optional<support::child> simulator_;
    size_t output_read_ = 0;
    std::map<std::string, series> changes_;
    int sync_count_ = 0;
};

} // namespace desk
