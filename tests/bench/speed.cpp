// quorin beside baresip. The agents take turns, each time as a new process, and the table shows the medians.
// quorin runs with a gateway of the bench's own, which answers at once, and again with phonesim's. A missed
// goal is shown and fails nothing: it may be the machine's doing.
#include <algorithm>
#include <filesystem>
#include <set>

#include "agents.h"
#include "counts.h"
#include "platform/text.h"
#include "platform/unix_socket.h"
#include "stack/transaction.h"

namespace bench {
namespace {

constexpr int rounds = 11;
constexpr int counted_rounds = 5; // under strace and callgrind, which take longer
constexpr int calls_in_a_row = 600;
constexpr int counted_calls = 100;
constexpr int options_in_a_row = 5000;
constexpr int session_requests = 200;
constexpr double phonesim_goal_us = 50; // so that the bench measures the agent more than the simulator
constexpr auto settling_time = 200ms;
constexpr auto idle_time = 30s;

// What one agent has shown, with one entry a round. The system calls and instructions have entries
// from the counted rounds alone, so their lists are shorter.
struct samples {
    std::vector<double> start, memory, ringing, ringing_with_phonesim, cpu, ringing_after_options,
        system_calls, instructions;
    std::map<std::string, std::vector<double>> calls_by_name; // a call
};

// The rows of the table. Each names a list in samples by a member pointer, so that print_table can
// take the same figure from both agents. With a reach of 0.5, 40 ms against baresip's 100 ms meets
// the goal, and 60 ms misses it.
constexpr struct {
    const char* title;
    std::vector<double> samples::*values;
    const char* unit;
    double reach; // of the ratio; none when 0
    double most;  // for quorin's own figure; none when 0
} rows[] = {
    {"start to first REGISTER", &samples::start, "ms", 0.5, 0},
    {"resident memory, registered and idle", &samples::memory, "MiB", 0.6, 0},
    {"INVITE to 180", &samples::ringing, "ms", 1.2, 0},
    {"INVITE to 180, with phonesim's gateway", &samples::ringing_with_phonesim, "ms", 0, 0},
    {"CPU for one call (ring, answer, BYE; 600 in a row)", &samples::cpu, "ms", 1.0, 0},
    {"INVITE to 180 right after 5,000 OPTIONS", &samples::ringing_after_options, "ms", 2.0, 0},
    {"system calls for one call", &samples::system_calls, "", 0, 45},
    {"user instructions for one call", &samples::instructions, "k", 0, 0},
};

// Also creates the folder, so that it exists before callgrind is told to write there.
std::string profile_path(const std::string& program) {
    const std::string folder = support::program_path("../profiles");
    std::filesystem::create_directories(folder);
    return folder + "/" + program + ".callgrind";
}

void make_calls(agent& subject, int count) {
    for (int call = 0; call < count; ++call)
        call_from_bob(subject);
}

// The figures in time and memory, then the system calls.
void measure(agent&& subject, samples& into, bool counts_calls) {
    // The order matters: the figures in time and memory come first, from a process that nothing
    // traces, and the calls under strace come last.
    switchboard& board = subject.board;
    into.start.push_back(subject.time_to_register.count());
    // Lets the work of starting and registering end before the memory is read.
    board.run_for(settling_time);
    into.memory.push_back(resident_mib(subject.pid()));

    std::vector<double> ringing;
    ringing.reserve(calls_in_a_row);
    const fractional_ms cpu_before = cpu_time(subject.pid());
    for (int call = 0; call < calls_in_a_row; ++call)
        ringing.push_back(call_from_bob(subject).to_180.count());
    // The time spent over the whole row is shared out: 300 ms for 600 calls gives 0.5 ms a call.
    into.cpu.push_back((cpu_time(subject.pid()) - cpu_before).count() / calls_in_a_row);
    into.ringing.push_back(median(ringing));

    // Each request waits for its answer before the next is sent, so this is a long row and not a
    // flood. What the agent still keeps of those transactions is what the next call has to cope
    // with.
    for (int request = 0; request < options_in_a_row; ++request) {
        board.send(subject.number, new_request("OPTIONS", subject.number).text());
        board.await_response(200, "OPTIONS");
    }
    // A single call, since a second one would no longer come right after the requests. The median
    // is taken later, over the rounds.
    into.ringing_after_options.push_back(call_from_bob(subject).to_180.count());

    if (!counts_calls)
        return;
    // Totals become figures for one call: 4,500 system calls during 100 calls make 45, which just
    // meets the goal in the table.
    const auto counted = system_calls_during(subject.pid(), [&] { make_calls(subject, counted_calls); });
    for (const auto& [name, count] : counted)
        into.calls_by_name[name].push_back(count / counted_calls);
    // Without this check, at() below would throw too, but with a message that says nothing of
    // strace.
    if (!counted.contains("total"))
        throw std::runtime_error("strace has counted no system calls");
    into.system_calls.push_back(counted.at("total") / counted_calls);
}

void count_instructions(agent&& subject, const std::string& profile, samples& into) {
    make_calls(subject, 5); // the code that runs only for the first calls
    const double count =
        instructions_during(subject.pid(), profile, [&] { make_calls(subject, counted_calls); });
    // In thousands, as the table's unit says: 25,000,000 instructions for 100 calls are shown as
    // 250 k.
    into.instructions.push_back(count / counted_calls / 1000);
}

// The medians of those that make a tenth of quorin's total or more, for either agent.
void print_system_calls(const samples& ours, const samples& theirs) {
    // A name that an agent never used counts as 0, so that a call made by one agent alone can
    // still be listed beside the other's.
    const auto median_of = [](const samples& agent, const std::string& name) {
        const auto found = agent.calls_by_name.find(name);
        return found == agent.calls_by_name.end() ? 0 : median(found->second);
    };
    // The names of both agents, without duplicates and in alphabetical order, which is also the
    // order of printing.
    std::set<std::string> names;
    for (const samples* agent : {&ours, &theirs})
        for (const auto& entry : agent->calls_by_name)
            names.insert(entry.first);
    std::string line;
    for (const std::string& name : names) {
        const double count = median_of(ours, name);
        const double their_count = median_of(theirs, name);
        // If quorin's median total is 40, a name needs 4 calls from at least one of the two: 1
        // against 5 is listed, 3 against 3 is not. The total itself would pass this test, so it is
        // left out by name.
        if (name == "total" || std::max(count, their_count) < 0.1 * median(ours.system_calls))
            continue;
        line +=
            platform::format("%s %s %.1f (%.1f)", line.empty() ? "" : ",", name.c_str(), count, their_count);
    }
    printf("System calls for one call, quorin's (baresip's):%s.\n", line.c_str());
}

// What the agent asks of a gateway before the 180: a new connection, and on it a channel opened. In µs, from
// the connect until the whole reply has arrived.
double session_request_time(const std::string& gateway_socket) {
    // Channel 1, class 1, flags 3, no endpoints but the SIP server's as the last.
    std::string request(36, '\0');
    // The length of what follows: the 36 bytes less the two that hold the length, low byte first,
    // as in the reply below.
    request[0] = 34;
    request[2] = 3;
    request[3] = 1;
    request[7] = 1;
    request[11] = 3;
    // The explicit 6 is needed because the literal contains zero bytes: taken as a C string, it
    // would end after its first byte.
    request.replace(30, 6, "\x7f\x00\x00\x01\x13\xce", 6);
    std::vector<double> times;
    for (int count = 0; count < session_requests; ++count) {
        const instant started = platform::now();
        const platform::unique_fd connection = platform::unix_connect(gateway_socket, SOCK_STREAM);
        // MSG_NOSIGNAL turns a connection that the gateway has closed into an error here, where a
        // SIGPIPE would end the whole bench.
        if (!connection || send(connection.get(), request.data(), request.size(), MSG_NOSIGNAL) < 0)
            throw std::runtime_error("no gateway at " + gateway_socket);
        uint8_t reply[2 + 256];
        size_t received = 0;
        // The size of the whole reply. Until both length bytes are in, it is unknown and the
        // buffer's size stands in for it, so that reading goes on. Length bytes 10 and 0 then give
        // 12.
        const auto whole = [&] {
            return received < 2 ? sizeof reply : 2 + size_t{reply[0]} + 256 * reply[1];
        };
        // A stream may deliver the reply in pieces, hence the loop. The smaller of the two sizes
        // keeps a reply that claims more than 256 bytes from being read past the buffer.
        while (received < std::min(whole(), sizeof reply)) {
            const ssize_t size = recv(connection.get(), reply + received, sizeof reply - received, 0);
            if (size <= 0)
                throw std::runtime_error("the gateway at " + gateway_socket + " does not answer");
            received += static_cast<size_t>(size);
        }
        // The clock stops before the reply is judged. Milliseconds become microseconds, the unit
        // of phonesim_goal_us.
        times.push_back(fractional_ms(platform::now() - started).count() * 1000);
        if (reply[2] != 4)
            throw std::runtime_error("the gateway at " + gateway_socket + " refuses a channel");
    }
    return median(times);
}

void print_table(const samples& ours, const samples& theirs) {
    printf("\n| %-50s | %-11s | %-11s | Ratio | %-16s |\n", "Figure", "quorin", "baresip", "Goal");
    printf("|---|---|---|---|---|\n");
    for (const auto& row : rows) {
        const double our_median = median(ours.*row.values);
        const double their_median = median(theirs.*row.values);
        // Below 1 when quorin needs less than baresip.
        const double ratio = our_median / their_median;
        // A limit of 0 is no limit, so a row without goals counts as met here; the verdict below
        // stays empty for it.
        const bool is_met =
            (row.reach == 0 || ratio <= row.reach) && (row.most == 0 || our_median <= row.most);
        const std::string goal = row.reach > 0  ? platform::format("ratio %.1f", row.reach)
                                 : row.most > 0 ? platform::format("at most %.0f", row.most)
                                                : std::string("shown");
        const char* verdict = row.reach == 0 && row.most == 0 ? "" : is_met ? "met" : "MISSED";
        printf("| %-50s | %7.3f %-3s | %7.3f %-3s | %5.2f | %-16s |\n", row.title, our_median, row.unit,
               their_median, row.unit, ratio, (goal + " " + verdict).c_str());
    }
    printf("\n");
    print_system_calls(ours, theirs);
    printf(
        "\nMedians of %d rounds, the counts of %d; quorin's gateway answers at once but for the row that "
        "names\n"
        "phonesim's; neither gateway's time or memory is counted, but before the 180 quorin waits for it.\n"
        "baresip does its own media, here without an audio device. quorin keeps at most %zu server\n"
        "transactions, and ends the oldest early. Instructions from callgrind, system calls from strace -c;\n"
        "the profiles are in %s.\n\n",
        rounds, counted_rounds, quorin::max_server_transactions,
        std::filesystem::path(profile_path("quorin")).parent_path().lexically_normal().c_str());
}

TEST(speed, beside_baresip) {
    const support::private_network network;
    switchboard board;
    samples ours;
    samples theirs;
    samples with_phonesim;
    for (int round = 0; round < rounds; ++round) {
        // The first 5 of the 11 rounds also count system calls and instructions; the other 6 add
        // figures in time and memory alone.
        const bool counts = round < counted_rounds;
        // Each agent is a temporary that lives until the end of its statement, so the three can
        // use the number 100 in turn without meeting.
        measure(quorin_agent(board, "100", {.media = gateway::bench}), ours, counts);
        // Of this run only the time to the 180 is used, after the loop, so nothing is counted
        // under strace.
        measure(quorin_agent(board, "100"), with_phonesim, false);
        measure(baresip_agent(board, "100"), theirs, counts);
        if (!counts)
            continue;
        const std::string profile = profile_path("quorin");
        count_instructions(
            quorin_agent(board, "100", {.media = gateway::bench, .tool = callgrind_tool(profile)}), profile,
            ours);
        const std::string their_profile = profile_path("baresip");
        count_instructions(baresip_agent(board, "100", callgrind_tool(their_profile)), their_profile, theirs);
    }
    // The phonesim row takes its figures from the separate run. baresip ran in one way only, so
    // its ordinary times serve for both rows; left empty, the list would give print_table nothing
    // to take a median of.
    ours.ringing_with_phonesim = with_phonesim.ringing;
    theirs.ringing_with_phonesim = theirs.ringing;
    print_table(ours, theirs);
}

TEST(speed, of_the_gateways) {
    const support::private_network network;
    const desk::phone simulator({.programs = false});
    const support::scratch_folder folder;
    const std::string bench_socket = folder.path("/mg");
    support::child minimal({support::program_path("bench_gateway"), bench_socket});
    // Waits until the gateway says that it is listening, since a connection tried earlier could be
    // refused.
    if (!minimal.prints("listening"))
        throw std::runtime_error("bench_gateway does not start");
    const double phonesim_time = session_request_time(simulator.root().path("/tmp/mg0"));
    printf(
        "A gateway's answer to a session request (connect, open a channel): phonesim's %.0f µs (goal about "
        "%.0f µs, %s), the bench's %.0f µs.\n",
        phonesim_time, phonesim_goal_us, phonesim_time <= phonesim_goal_us ? "met" : "MISSED",
        session_request_time(bench_socket));
}

TEST(idle, each_program_wakes_only_for_its_own_timers) {
    const support::private_network network;
    switchboard board;
    desk::phone phone(
        {.files = {{"/etc/syscfg", platform::format("SIP_GROUP_NUM=1\nSIP_LOCAL_PORT=%d\n"
                                                    "SIP_CONTACT0_GROUP=0\nSIP_CONTACT0_SERVER=%s\n"
                                                    "SIP_CONTACT0_DIAL_DIGITS=100\n",
                                                    switchboard::port_of("100"), switchboard::address)}}});
    // The board handles datagrams only while one of its own waits is running, all in this thread.
    // This gives it turns while the phone is waited for, or the REGISTER would go unanswered.
    phone.meanwhile = [&] { board.run_for(1ms); };
    ASSERT_TRUE(phone.reports("gateway", "connected"));
    ASSERT_TRUE(board.registered_at.contains("100"));
    // Keeps the last wake-ups of starting and registering out of the count.
    board.run_for(2s);

    // A window of 30 s can hold 3 or 4 ticks of a timer that runs every 10 s, depending on where
    // it begins, hence 30 / 10 + 1 = 4. With 0 allowed, a single wake-up fails the test.
    struct {
        std::string name;
        const char* timers;
        int64_t allowed;
        pid_t pid = 0;
        int before = 0;
    } programs[] = {{"quorin", "the NAT keepalive, every 10 s", idle_time / 10s + 1},
                    {"oskel", "none; the UI server draws the clock", 0}};
    // By reference, because the readings are stored for the loop after the wait. Both programs are
    // read before the one wait that they share.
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
