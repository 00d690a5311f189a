// CRASH_PROBE names another build of the probe, which is how CTest tries the telephone's processor too.
#include <sys/wait.h>

#include <algorithm>
#include <array>

#include <gmock/gmock.h>

#include "fixture/loop.h"
#include "platform/text.h"
#include "runtime/btrace.h"
#include "support/child.h"

namespace oskel {
namespace {

using fixture::texts;
using namespace testing;

struct outcome {
    int status;
    std::string output;
    texts return_addresses; // innermost first, as the calls themselves saw them
    texts reported;
};

// Runs the probe to its end and sorts its output into two lists. The wait has to come before the
// output is taken, and a missing status becomes -1, which does not pass for a death by signal.
outcome run_probe(const std::string& how, int depth) {
    const char* other = getenv("CRASH_PROBE");
    const std::string probe = other ? other : support::program_path("crash_probe");
    support::child child({probe, how, std::to_string(depth)});
    outcome result{child.wait().value_or(-1), child.output(), {}, {}};
    for (const auto line : platform::split(result.output, '\n')) {
        // The address is the last word of its line. The probe's outer calls print first, so
        // inserting at the front puts the innermost first; a "#n: " line counts only if n is the
        // next number due.
        const std::string address(platform::tail(line, line.rfind(' ') + 1));
        if (line.starts_with("returns to "))
            result.return_addresses.insert(result.return_addresses.begin(), address);
        else if (line.starts_with("traced ") ||
                 line.starts_with(platform::format("#%zu: ", result.reported.size())))
            result.reported.push_back(address);
    }
    return result;
}

TEST(crash, is_reported_and_ends_the_process_by_its_signal) {
    const std::tuple<const char*, int, const char*> cases[] = {
        {"segv", SIGSEGV, "Sigment fault"},      {"bus", SIGBUS, "Bus error"},
        {"trap", SIGILL, "Illegal instruction"}, {"abort", SIGABRT, "Aborted"},
        {"null-call", SIGSEGV, "Sigment fault"}, {"overflow", SIGSEGV, "Sigment fault"},
    };
    for (const auto& [how, signal, text] : cases) {
        const outcome crash = run_probe(how, 3);
        EXPECT_TRUE(WIFSIGNALED(crash.status) && WTERMSIG(crash.status) == signal)
            << how << ": " << crash.status;
        // The address has at least eight digits, so one pattern serves 32-bit and 64-bit probes.
        EXPECT_THAT(crash.output,
                    ContainsRegex(std::string("\nsighandler: ") + text + "\n#0: 0x[0-9a-f]{8,}\n"));
    }
}

TEST(crash, report_lists_the_calls_that_led_to_it) {
    const outcome shallow = run_probe("segv", 3);
    ASSERT_GE(shallow.reported.size(), 4u) << shallow.output;
    // Entry 0 is the place of the crash itself, so the three callers are entries 1 to 3.
    EXPECT_EQ(texts(&shallow.reported[1], &shallow.reported[1] + 3), shallow.return_addresses);

    const outcome deep = run_probe("segv", 30);
    // A report ends after 20 entries however deep the calls are. With entry 0 taken by the crash,
    // entry 19 is return address 18.
    ASSERT_EQ(deep.reported.size(), 20u) << deep.output;
    EXPECT_EQ(deep.reported[19], deep.return_addresses[18]);
}

TEST(btrace, starts_at_the_callers_return_address) {
    const outcome run = run_probe("none", 3);
    ASSERT_GE(run.reported.size(), 3u) << run.output;
    // Nothing crashes here, so there is no leading entry to skip and the callers begin at index 0.
    EXPECT_EQ(texts(run.reported.begin(), run.reported.begin() + 3), run.return_addresses);
}

TEST(btrace, stops_where_a_chain_stops_making_sense) {
    std::array<uintptr_t, 6> stack{};
    const auto at = [&](size_t index) { return reinterpret_cast<uintptr_t>(&stack[index]); };
    std::array<uintptr_t, 4> found{};
    // The chain must end at a null link, one that points backwards, one that is misaligned, one 2
    // MiB away and one at the very top of the address space.
    for (const uintptr_t next : {uintptr_t{0}, at(0), at(4) + 1, at(2) + (2 << 20), UINTPTR_MAX - 7}) {
        // Three frame records of two words, each a link to the next and a return address. The
        // middle link is the one under test, so 0x333 must never be found.
        stack = {at(2), 0x111, next, 0x222, 0, 0x333};
        EXPECT_EQ(btrace_from(at(0), at(0), found), 2u);
        EXPECT_THAT(found, ElementsAre(0x111, 0x222, 0, 0));
    }
    // A start below the given bound yields nothing, and neither does one whose second word would
    // lie past the end of the address space.
    EXPECT_EQ(btrace_from(at(0), at(1), found), 0u);
    EXPECT_EQ(btrace_from(UINTPTR_MAX - 7, at(0), found), 0u);
}

} // namespace
} // namespace oskel
