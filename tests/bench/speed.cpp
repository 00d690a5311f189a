// quorin beside baresip. The two take turns, each time as a new process, and the table shows the medians. A
// missed ratio is shown and fails nothing: it may be the machine's doing.
#include <algorithm>

#include "agents.h"
#include "platform/text.h"
#include "stack/transaction.h"

namespace bench {
namespace {

constexpr int rounds = 11;
constexpr int calls_in_a_row = 600;
constexpr int options_in_a_row = 5000;
constexpr auto settling_time = 200ms;
constexpr auto idle_time = 30s;

struct samples {
    std::vector<double> start, memory, ringing, cpu, ringing_after_options;
};

constexpr struct {
    const char* title;
    std::vector<double> samples::*values;
    const char* unit;
    double reach;
} rows[] = {
    {"start to first REGISTER", &samples::start, "ms", 0.5},
    {"resident memory, registered and idle", &samples::memory, "MiB", 0.6},
    {"INVITE to 180", &samples::ringing, "ms", 1.0},
    {"CPU for one call (ring, answer, BYE; 600 in a row)", &samples::cpu, "ms", 1.0},
    {"INVITE to 180 right after 5,000 OPTIONS", &samples::ringing_after_options, "ms", 2.0},
};

void measure(agent&& subject, samples& into) {
    switchboard& board = subject.board;
    into.start.push_back(subject.time_to_register.count());
    board.run_for(settling_time);
    into.memory.push_back(resident_mib(subject.pid()));

    const fractional_ms cpu_before = cpu_time(subject.pid());
    for (int call = 0; call < calls_in_a_row; ++call)
        into.ringing.push_back(call_from_bob(subject).to_180.count());
    into.cpu.push_back((cpu_time(subject.pid()) - cpu_before).count() / calls_in_a_row);

    for (int request = 0; request < options_in_a_row; ++request) {
        board.send(subject.number, new_request("OPTIONS", subject.number).text());
        board.await_response(200, "OPTIONS");
    }
    into.ringing_after_options.push_back(call_from_bob(subject).to_180.count());
}

void print_table(const samples& ours, const samples& theirs) {
    printf("\n| %-50s | %-10s | %-10s | Ratio | Reach      |\n", "Figure", "quorin", "baresip");
    printf("|---|---|---|---|---|\n");
    for (const auto& row : rows) {
        const double our_median = median(ours.*row.values);
        const double their_median = median(theirs.*row.values);
        const double ratio = our_median / their_median;
        printf("| %-50s | %6.3f %-3s | %6.3f %-3s | %5.2f | %.1f %-6s |\n", row.title, our_median, row.unit,
               their_median, row.unit, ratio, row.reach, ratio <= row.reach ? "met" : "MISSED");
    }
    printf(
        "\nquorin leaves media to its gateway, whose time and memory are not counted, but it waits for the\n"
        "gateway before the 180. baresip does its own media, here without an audio device.\n"
        "For the last row: quorin keeps at most %zu server transactions, and ends the oldest early.\n\n",
        quorin::max_server_transactions);
}

TEST(speed, beside_baresip) {
    const support::private_network network;
    switchboard board;
    samples ours;
    samples theirs;
    for (int round = 0; round < rounds; ++round) {
        measure(quorin_agent(board, "100"), ours);
        measure(baresip_agent(board, "100"), theirs);
    }
    print_table(ours, theirs);
}

TEST(idle, each_program_wakes_only_for_its_own_timers) {
    const support::private_network network;
    switchboard board;
    desk::phone phone(
        {.files = {{"/etc/syscfg", platform::format("SIP_GROUP_NUM=1\nSIP_LOCAL_PORT=%d\n"
                                                    "SIP_CONTACT0_GROUP=0\nSIP_CONTACT0_SERVER=%s\n"
                                                    "SIP_CONTACT0_DIAL_DIGITS=100\n",
                                                    switchboard::port_of("100"), switchboard::address)}}});
    phone.meanwhile = [&] { board.run_for(1ms); };
    ASSERT_TRUE(phone.reports("gateway", "connected"));
    ASSERT_TRUE(board.registered_at.contains("100"));
    board.run_for(2s);

    struct {
        std::string name;
        const char* timers;
        int64_t allowed;
        pid_t pid = 0;
        int before = 0;
    } programs[] = {{"quorin", "the NAT keepalive, every 10 s", idle_time / 10s + 1},
                    {"oskel", "none; the UI server draws the clock", 0}};
    for (auto& program : programs) {
        program.pid = platform::to_int(phone.state("pid." + program.name));
        program.before = wake_ups(program.pid);
    }
    board.run_for(idle_time);
    for (const auto& program : programs) {
        const int count = wake_ups(program.pid) - program.before;
        printf("%-6s wakes %d times in %d s (its timers: %s)\n", program.name.c_str(), count,
               static_cast<int>(idle_time.count()), program.timers);
        EXPECT_LE(count, program.allowed) << program.name;
    }
}

} // namespace
} // namespace bench
