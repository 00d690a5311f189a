#include "platform/processes.h"

#include <sys/wait.h>

#include <csignal>
#include <list>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "support/child.h"
#include "support/scratch.h"

namespace platform {
namespace {

using namespace std::string_literals;

TEST(killall, signals_only_whole_names_that_the_root_lists) {
    const struct {
        std::string command_line;
        bool listed;
        bool stopped;
    } cases[] = {
        {"cat\0"s, true, true},           {"/usr/my bin/cat\0--log\0/tmp/x\0"s, true, true},
        {"cats\0"s, true, false},         {"/bin/concat\0"s, true, false},
        {"sh\0/bin/cat\0"s, true, false}, {"", true, false},
        {"cat\0"s, false, false},
    };
    const support::scratch_root root;
    std::list<support::child> children;
    for (const auto& each : cases) {
        const auto& child = children.emplace_back(std::vector<std::string>{"/bin/cat"});
        if (each.listed)
            root.write(format("/proc/%d/cmdline", child.pid()), each.command_line);
    }

    ASSERT_TRUE(killall("cat", SIGTERM));

    auto child = children.begin();
    for (const auto& each : cases) {
        child->close_input();
        const auto status = (child++)->wait();
        ASSERT_TRUE(status);
        EXPECT_EQ(WIFSIGNALED(*status), each.stopped) << each.command_line;
    }
}

} // namespace
} // namespace platform
