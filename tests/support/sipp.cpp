/*
 * Runs SIPp as a child process in a scratch folder and judges it by its exit status and by the
 * statistics file that it leaves there. The constructor registers the user if asked, writes the
 * tone, builds the command line and waits for the SIP port to open. After that, succeeds() waits
 * for the process to end and compares its counts, while report() gathers the logs for whoever has
 * to explain a failure.
 */
#include "support/sipp.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>

#include "platform/text.h"
#include "support/network.h"
#include "support/peers.h"

namespace support {
namespace {

constexpr size_t shown_trace = 8000;
constexpr int tone_seconds = 10; // the scenario loops it

// G.711 mu-law (ITU-T G.711), as SIPp's rtp_stream sends a file's bytes without coding them.
uint8_t ulaw_of(int sample) {
    constexpr int bias = 0x84;
    // With the bias added, the largest magnitude is 32635 + 132 = 32767, which still fits below
    // bit 15, where the search for the highest bit starts.
    constexpr int clip = 32635;
    const uint8_t sign = sample < 0 ? 0x80 : 0;
    const int magnitude = std::min(std::abs(sample), clip) + bias;
    // The exponent tells the highest set bit, and the mantissa is the four bits below it. For 1000
    // the magnitude is 1132, whose highest bit is 0x400: exponent 3, mantissa (1132 >> 6) & 15 =
    // 1, and so ~0x31 = 0xce. Silence, 0, becomes 0xff.
    int exponent = 7;
    for (int mask = 0x4000; !(magnitude & mask) && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (magnitude >> (exponent + 3)) & 0x0f;
    return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

std::string ulaw_tone(int hz) {
    constexpr int rate = 8000;
    constexpr double amplitude = 8000;
    std::string bytes;
    // Ten whole seconds hold a whole number of periods of any whole frequency, so the loop has no
    // jump where it starts again. They make 80000 bytes.
    for (int i = 0; i < rate * tone_seconds; ++i)
        bytes += static_cast<char>(
            ulaw_of(static_cast<int>(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate))));
    return bytes;
}

std::vector<std::string> common_options(uint16_t own_port, int seconds) {
    std::vector<std::string> command = {"sipp",    "-i", "127.0.0.1", "-p", std::to_string(own_port),
                                        "-nostdin"};
    // Its statistics every second, so that a run that times out still tells them.
    command.insert(command.end(), {"-trace_stat", "-stf", "statistics.csv", "-fd", "1"});
    command.insert(command.end(), {"-trace_msg", "-message_file", "messages.log", "-trace_err", "-error_file",
                                   "errors.log"});
    // A call fails when a message that it waits for does not come in 5 s.
    command.insert(command.end(),
                   {"-recv_timeout", "5s", "-timeout", std::to_string(seconds) + "s", "-timeout_error"});
    return command;
}

// A cumulative count in the statistics that it wrote last: they come every second, and when it ends.
int statistic(const std::string& table, std::string_view column) {
    // The first row names the columns and the last has the newest counts. Gives -1 when there is
    // no row of counts yet, or when the column lies beyond the values.
    const std::vector<std::string_view> rows = platform::split(platform::trim(table), '\n');
    if (rows.size() < 2)
        return -1;
    const std::vector<std::string_view> names = platform::split(rows.front(), ';');
    const std::vector<std::string_view> values = platform::split(rows.back(), ';');
    const auto found = std::ranges::find(names, column);
    const auto at = static_cast<size_t>(found - names.begin());
    return at < values.size() ? platform::to_int(values[at]) : -1;
}

} // namespace

sipp::sipp(const options& how) : options_(how) {
    // Runs to its end before the SIPp that takes the calls is started, so the server already knows
    // the user when the test goes on.
    if (how.registers)
        register_user();
    if (how.tone)
        folder_.write("/tone.ulaw", ulaw_tone(how.tone));

    std::vector<std::string> command = common_options(port, how.seconds);
    // "uac" and "uas" are built into SIPp; other names are scenario files.
    if (how.scenario == "uac" || how.scenario == "uas")
        command.insert(command.end(), {"-sn", how.scenario});
    else
        command.insert(command.end(), {"-sf", source_path("tests/peers/sipp/" + how.scenario)});
    command.insert(command.end(), {"-m", std::to_string(how.calls), "-l", "1"});
    command.insert(command.end(), {"-mi", "127.0.0.1", "-mp", std::to_string(media_port)});
    // Either the scenario plays the tone or SIPp echoes what it receives, not both.
    if (!how.tone)
        command.push_back("-rtp_echo");
    for (const auto& [keyword, value] : how.keys)
        command.insert(command.end(), {"-key", keyword, value});
    if (!how.service.empty())
        command.insert(command.end(), {"-s", how.service});
    if (!how.target.empty())
        command.push_back(how.target);
    process_.emplace(command, child::options{.folder = folder_.path(), .keeps_output = false});
    // A throw here skips the destructor, so the exception carries the report itself.
    if (!eventually([] { return udp_port_is_open(port); }))
        throw std::runtime_error("SIPp does not listen:\n" + report());
}

sipp::~sipp() {
    process_.reset();
    if (testing::Test::HasFailure())
        std::cerr << "---- SIPp ----\n" << report() << "\n";
}

void sipp::register_user() const {
    // Sends from 5091 but hands the scenario 5090 as its contact_port, where the SIPp started
    // later listens.
    std::vector<std::string> command = common_options(port + 1, options_.seconds);
    command.insert(command.end(), {"-sf", source_path("tests/peers/sipp/register.xml"), "-m", "1", "-au",
                                   user, "-ap", kamailio::password, "-key", "contact_port",
                                   std::to_string(port), "-s", user, kamailio::address});
    child registration(command, {.folder = folder_.path(), .keeps_output = false});
    if (registration.wait() != 0)
        throw std::runtime_error("SIPp did not register:\n" + report());
}

testing::AssertionResult sipp::succeeds() {
    // Waits longer than SIPp's own time limit, so that a run that hangs ends by itself and leaves
    // its statistics. No status means that even this was too short.
    const std::optional<int> status = process_->wait(platform::seconds(options_.seconds) + usual_patience);
    const std::string table = folder_.read("/statistics.csv");
    const int successful = statistic(table, "SuccessfulCall(C)");
    // A status of 0 is not enough: the count must match too, and a missing table counts as -1,
    // which equals no number of calls.
    if (status == 0 && successful == options_.calls)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "SIPp ended with " << (status ? std::to_string(*status) : "nothing") << " after " << successful
           << " successful and " << statistic(table, "FailedCall(C)") << " failed calls";
}

std::string sipp::report() const {
    const std::string messages = folder_.read("/messages.log");
    // Keeps the last 8000 characters: a log of 20000 is cut at 12000, and one of 5000 is kept
    // whole from 0.
    return "---- its errors ----\n" + folder_.read("/errors.log") + "---- its last messages ----\n" +
           messages.substr(messages.size() - std::min(messages.size(), shown_trace));
}

} // namespace support
