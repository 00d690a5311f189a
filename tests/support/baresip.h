// A real softphone as the far party of a call. It speaks a steady tone and records what it hears.
#pragma once

#include "support/audio.h"
#include "support/child.h"
#include "support/scratch.h"

namespace support {

class baresip {
public:
    struct options {
        std::string user = "alice";
        int tone = 440;           // Hz
        uint16_t port = 5080;     // of its SIP; it takes the next two as well
        bool answers = true;      // at once; otherwise it rings until the command "accept"
        bool registers = true;    // with the test's kamailio
        std::string account = {}; // further account parameters, such as ";audio_codecs=PCMA"
    };

    // Returns once it takes commands and is registered; throws when it never is.
    baresip() : baresip(options{}) {}
    explicit baresip(const options& how);

    // "dial" (a user or a URI), "accept", "hold", "resume", "transfer" (a target), "sndcode" (digits),
    // "hangup". Gives the JSON of the response.
    std::string command(std::string_view name, std::string_view parameter = "");

    // Waits for an event, after the one found last, whose JSON also holds `detail`: CALL_INCOMING,
    // CALL_RINGING, CALL_PROGRESS, CALL_ESTABLISHED, CALL_CLOSED, CALL_DTMF_START (with "\"param\":\"5\""),
    // TRANSFER, TRANSFER_FAILED.
    [[nodiscard]] bool reports(std::string_view event, std::string_view detail = "");

    // All that it has heard in its calls. It grows only while RTP arrives.
    pcm heard() const;

    // Listens from now on until it hears just these tones. Gives the tones heard last.
    std::vector<int> listen_for(const std::vector<int>& tones) const;

    child& process() { return *process_; }

private:
    void receive();

    scratch_folder folder_;
    std::optional<child> process_;
    platform::unique_fd control_;
    std::string unread_;
    std::vector<std::string> events_;
    std::optional<std::string> response_;
};

} // namespace support
