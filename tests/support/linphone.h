// linphone's console client as the far party of a call, registered with the test's kamailio. It plays a
// steady tone into its calls and records what it hears. A private_network comes first.
#pragma once

#include <optional>

#include "support/audio.h"
#include "support/child.h"
#include "support/scratch.h"

namespace support {

class linphone {
public:
    static constexpr uint16_t port = 5090;     // of its SIP
    static constexpr uint16_t rtp_port = 7078; // of its voice

    struct options {
        std::string user = "200";
        int tone = 440; // Hz
    };

    // Returns once it is registered; throws when it never is.
    linphone() : linphone(options{}) {}
    explicit linphone(const options& how);

    const std::string& user() const { return user_; }

    // A line of its console: "call 100", "answer", "pause", "resume", "terminate", or a digit to send.
    void command(std::string_view line);

    // Waits for a text on its console after the one found last: "Receiving tone 5".
    [[nodiscard]] bool prints(std::string_view text);

    // All that it has recorded of its calls.
    pcm heard() const;

    // Listens from now on until it hears just these tones. Gives the tones heard last.
    std::vector<int> listen_for(const std::vector<int>& tones) const;

private:
    std::string user_;
    scratch_folder folder_;
    std::optional<child> process_;
};

} // namespace support
