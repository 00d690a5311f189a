// The program itself, as a process of its own.
#include <sys/wait.h>

#include <csignal>

#include "platform/text.h"
#include "support/child.h"
#include "telephone.h"

namespace fixture {
namespace {

// The base and old_agent are constructed before the constructor's body runs, so the process id is
// known when the fake /proc entry is written.
struct program : telephone {
    // A process that the telephone lists as its call agent.
    program() { root.write(platform::format("/proc/%d/cmdline", old_agent.pid()), "/usr/bin/quorin"); }

    bool eventually_shows(const std::string& expected) {
        return support::eventually([&] { return text() == expected; });
    }

    support::child old_agent{{"/bin/cat"}};
};

TEST_F(program, stops_the_old_agent_reloads_on_sighup_and_quits_on_sigquit) {
    support::child oskel({support::program_path("oskel")});
    ASSERT_TRUE(eventually_shows("CONNECTING..."));
    // The wait status of a process killed by a signal without a core dump is the signal's number,
    // so this means ended by SIGTERM.
    EXPECT_EQ(old_agent.wait(), SIGTERM);

    agent("SVRD");
    ASSERT_TRUE(eventually_shows("  MORV PHONE"));
    set("TITLE_ON_LCD", "Desk");
    kill(oskel.pid(), SIGHUP);
    EXPECT_TRUE(eventually_shows("     Desk"));

    kill(oskel.pid(), SIGQUIT);
    EXPECT_EQ(oskel.wait(), 0);
}

TEST_F(program, outlives_the_media_player) {
    support::child oskel({support::program_path("oskel")});
    ASSERT_TRUE(eventually_shows("CONNECTING..."));
    mpd.close();
    agent_reports({"rg1", "display still here"});
    EXPECT_TRUE(eventually_shows("still here"));
}

TEST_F(program, a_failed_start_fails_and_stops_nobody) {
    // The removals add up: in the second round /etc/ipin is still missing as well.
    for (const char* missing : {"/etc/ipin", "/tmp/pomex.0"}) {
        unlink(root.path(missing).c_str());
        support::child oskel({support::program_path("oskel")});
        EXPECT_EQ(oskel.wait(), W_EXITCODE(1, 0));
        EXPECT_THAT(oskel.output(), testing::HasSubstr("oskel init failed!"));
    }
    // cat ends by itself with 0 once its input closes. Had a failed start signalled it, the status
    // would be the signal instead.
    old_agent.close_input();
    EXPECT_EQ(old_agent.wait(), 0);
}

} // namespace
} // namespace fixture
