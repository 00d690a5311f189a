#include "platform/syscfg.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/scratch.h"

namespace platform {
namespace {

struct syscfg : testing::Test {
    support::scratch_root root;

    void restart_telephone() const {
        std::filesystem::remove_all(root.path("/tmp"));
        std::filesystem::create_directory(root.path("/tmp"));
    }
};

TEST_F(syscfg, reads_whole_keys_and_tells_empty_from_absent) {
    EXPECT_EQ(getsyscfg("KEY"), std::nullopt);

    root.write("/etc/syscfg", "#KEY=comment\nKEY_2=other\nKEY=a=b\r\nEMPTY=\nLAST=no line end");
    EXPECT_EQ(getsyscfg("KEY"), "a=b");
    EXPECT_EQ(getsyscfg("EMPTY"), "");
    EXPECT_EQ(getsyscfg("LAST"), "no line end");
    EXPECT_EQ(getsyscfg("KE"), std::nullopt);
}

TEST_F(syscfg, only_saved_values_survive_a_restart) {
    root.write("/etc/syscfg", "# volumes\nRING_VOL=1\nTITLE=desk");
    ASSERT_TRUE(setsyscfg("RING_VOL", "4") && setsyscfg("LOCK", "1") && syscfg_save());
    ASSERT_TRUE(setsyscfg("TITLE", "hall"));
    EXPECT_EQ(getsyscfg("TITLE"), "hall");

    restart_telephone();
    EXPECT_EQ(getsyscfg("TITLE"), "desk");
    EXPECT_EQ(root.read("/etc/syscfg"), "# volumes\nRING_VOL=4\nTITLE=desk\nLOCK=1\n");
    struct stat file {};
    stat(root.path("/etc/syscfg").c_str(), &file);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
}

TEST_F(syscfg, a_value_cannot_add_a_setting) {
    EXPECT_FALSE(setsyscfg("STATUS", "idle\nLOCK=0"));
    EXPECT_FALSE(setsyscfg("LOCK=0", ""));
    EXPECT_EQ(getsyscfg("LOCK"), std::nullopt);
}

TEST_F(syscfg, a_kill_in_the_middle_of_a_save_loses_nothing_saved_before) {
    const std::string bulk(100'000, 'x');
    ASSERT_TRUE(setsyscfg("BULK", bulk) && setsyscfg("KEPT", "yes") && syscfg_save());
    for (int round = 1; round <= 20; ++round) {
        const pid_t writer = fork();
        if (writer == 0) {
            for (int count = 0;; ++count) { // until the kill
                setsyscfg("COUNT", std::to_string(count));
                syscfg_save();
            }
        }
        support::real_sleep(milliseconds(round));
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);

        restart_telephone();
        ASSERT_EQ(getsyscfg("BULK"), bulk);
        ASSERT_EQ(getsyscfg("KEPT"), "yes");
    }
    EXPECT_TRUE(syscfg_save());
}

} // namespace
} // namespace platform
