// The microphone and the earpiece on FIFOs, as a recorder and a player use them.
#include "simulator/sound.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/child.h"
#include "support/network.h"
#include "support/scratch.h"

namespace phonesim {
namespace {

struct sound : testing::Test {
    sound() { mkfifo(fifo.c_str(), 0600); }

    unique_fd open_fifo(int mode) const { return unique_fd(open(fifo.c_str(), mode | O_NONBLOCK)); }

    static int backlog(const unique_fd& fd) {
        int bytes = -1;
        ioctl(fd.get(), FIONREAD, &bytes);
        return bytes;
    }

    support::scratch_folder root;
    std::string fifo = root.path("/fifo");
};

TEST_F(sound, the_microphone_joins_pieces_and_forgets_the_last_of_a_recorder_that_has_gone) {
    microphone input(fifo);
    platform::write_all(open_fifo(O_WRONLY).get(), "\x7f");
    EXPECT_EQ(input.capture(), frame{});
    EXPECT_EQ(input.capture(), frame{});

    const unique_fd recorder = open_fifo(O_WRONLY);
    platform::write_all(recorder.get(), std::string(101, '\1'));
    EXPECT_EQ(input.capture(), frame{});
    platform::write_all(recorder.get(), std::string(sizeof(frame), '\1'));
    frame spoken;
    spoken.fill(0x0101);
    EXPECT_EQ(input.capture(), spoken);
}

TEST_F(sound, what_was_said_before_a_call_is_not_kept_for_it) {
    const support::private_network network;
    const unique_fd recorder = open_fifo(O_RDWR);
    platform::write_all(recorder.get(), std::string(25 * sizeof(frame), '\1'));
    const support::child simulator({support::program_path("phonesim"), "--no-programs", "--microphone", fifo},
                                   {.environment = {"PHONE_ROOT=" + root.path()}});
    EXPECT_TRUE(support::eventually([&] { return backlog(recorder) == 0; }));
}

TEST_F(sound, a_player_that_starts_late_is_less_than_half_a_second_behind) {
    const earpiece output(fifo);
    for (int count = 0; count < 100; ++count)
        output.play({});
    const int samples = backlog(open_fifo(O_RDONLY)) / 2;
    EXPECT_GT(samples, 0);
    EXPECT_LT(samples, sample_rate / 2);
}

} // namespace
} // namespace phonesim
