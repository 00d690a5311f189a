/*
 * Drives the logging functions and compares the exact bytes that reach a scratch log file, stderr
 * or the caller. The fixture opens a fresh log for each of its tests and resets the logger
 * afterwards, because level and destination are state of the process. Buffered text gets to the
 * log only when the loop runs, which is why that test settles the loop before it looks. The logged
 * call stack and the line reader are tested without the fixture.
 */
#include "runtime/log.h"

#include <sys/stat.h>

#include <gmock/gmock.h>

#include "fixture/loop.h"
#include "platform/files.h"
#include "runtime/call_stack.h"
#include "runtime/log_buffer.h"

namespace oskel {
namespace {

using namespace testing;

struct logging : Test, fixture::world {
    logging() {
        // The old text appears in none of the expected logs, so opening a log has to discard what
        // it held.
        root.write("/log", "from an earlier run");
        EXPECT_TRUE(set_log_file(root.path("/log")));
    }
    ~logging() override { reset_log(); }

    std::string written() const { return root.read("/log"); }

    const log_site site{0, "main", "src/main.c", 39};
};

TEST_F(logging, has_four_line_formats_and_keeps_errno) {
    // This failure sets errno to ENOENT for the calls that follow, each of which must leave it
    // alone. It must also leave the current log in use.
    EXPECT_FALSE(set_log_file(root.path("/no/such/folder")));
    dlog(site, "%s: %m", "failed");
    logsyserr(site);
    logfail(site);
    checkpoint(site);
    dprint(0, "%d%%", 5);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(written(), "  main(): main.c: 39: failed: No such file or directory\n"
                         "  SYSERROR: main(): main.c: 39: No such file or directory\n"
                         "  FAILED: main(): main.c: 39\n"
                         "  CHECKPOINT: main(): main.c: 39\n"
                         "5%");
}

TEST_F(logging, names_its_caller_and_obeys_the_level) {
    EXPECT_EQ(set_debug_level(1), 1);
    // The return value is the level that was in force before, hence 1 although 0 is being set.
    EXPECT_EQ(set_debug_level(0), 1);
    dlog(0, "hidden");
    logfail(1);
    // The expected number is that of the line just above, so the logfail call must stay directly
    // before this check.
    EXPECT_EQ(written(), "  FAILED: TestBody(): log_test.cpp: " + std::to_string(__LINE__ - 1) + "\n");
}

TEST_F(logging, a_line_that_is_cut_still_ends) {
    const std::string text(400, 'x');
    // The message is cut to 254 characters apart from its prefix. Below, an over-long function
    // name uses up the whole line after 295 characters and "lost" is dropped, yet both lines keep
    // their newline.
    dlog(site, "%s", text.c_str());
    dlog({0, text.c_str(), "main.c", 1}, "lost");
    EXPECT_EQ(written(),
              "  main(): main.c: 39: " + text.substr(0, 254) + "\n  " + text.substr(0, 295) + "\n");
}

TEST_F(logging, the_buffer_keeps_its_newest_4096_bytes) {
    log_buffer buffer;
    log_buffer_append(buffer, "first ");
    // Writes out and empties the buffer, so "first " is no longer there to be pushed out.
    fixture::settle();
    // 4093 + 3 is exactly 4096 bytes, so the 4 bytes of "lost" have to go. The notice about it
    // goes to stderr and not into the log.
    const std::string newest = std::string(4093, 'x') + "end";
    log_buffer_append(buffer, "lost");
    log_buffer_append(buffer, newest);

    internal::CaptureStderr();
    fixture::settle();
    EXPECT_EQ(internal::GetCapturedStderr(), "log buffer overflow!\n");
    EXPECT_EQ(written(), "first " + newest);
}

TEST(call_stack, pops_only_its_top_and_dumps_from_there) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): made-up addresses, to be printed as they are.
    const auto function = [](uintptr_t address) { return reinterpret_cast<const void*>(address); };
    log_function_enter(function(0xa));
    EXPECT_EQ(log_function_enter(function(0xb)), 2);
    // This is not the top entry, so the call changes nothing and both functions are still dumped.
    log_function_exit(function(0xa));

    internal::CaptureStderr();
    __debug_dump_logged_call_stack();
    EXPECT_EQ(internal::GetCapturedStderr(), "Logged Call Stack\n\t0: ???[0xb]\n\t1: ???[0xa]\n");
    // Depth starts at 1 again because the dump emptied the stack; past 256 entries it no longer
    // grows.
    for (int depth = 1; depth <= 300; ++depth)
        ASSERT_EQ(log_function_enter(function(0xc)), std::min(depth, 256));

    internal::CaptureStderr();
    __debug_dump_logged_call_stack(); // empty again, for the tests that follow
    internal::GetCapturedStderr();
}

TEST(tcp_gets, reads_no_further_than_its_line) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    platform::write_all(ends[1], "one\nlonger\nunfinished");
    // With the writing end closed, the last read meets the end of the data instead of waiting for
    // more.
    close(ends[1]);
    EXPECT_EQ(tcp_gets(ends[0], 10, 1), "one");
    // A line longer than the limit is handed out in parts, and the rest stays in the pipe for the
    // next call. Text that ends without a newline is no line and gives nothing.
    EXPECT_EQ(tcp_gets(ends[0], 4, 2), "long");
    EXPECT_EQ(tcp_gets(ends[0], 4, 3), "er");
    EXPECT_EQ(tcp_gets(ends[0], 20, 4), std::nullopt);
}

} // namespace
} // namespace oskel
