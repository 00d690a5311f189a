/*
 * Checks how paths, the clock and devices behave when the environment stands in for a telephone,
 * along with the edge cases of the text helpers. The device test plays the driver itself, in the
 * same thread as the code it tests, so the order of its socket calls matters.
 */
#include <climits>

#include <gmock/gmock.h>

#include "platform/clock.h"
#include "platform/device.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/unix_socket.h"
#include "support/fake_clock.h"
#include "support/network.h"
#include "support/scratch.h"

namespace platform {
namespace {

using namespace std::literals;
using testing::ElementsAre;

TEST(paths, the_root_moves_absolute_paths_only) {
    unsetenv("PHONE_ROOT");
    EXPECT_EQ(phone_path("/tmp/mg0"), "/tmp/mg0");
    setenv("PHONE_ROOT", "/desk", 1);
    EXPECT_EQ(phone_path("/tmp/mg0"), "/desk/tmp/mg0");
    EXPECT_EQ(phone_path("mg0"), "mg0");
}

TEST(paths, only_the_local_web_server_moves) {
    const auto port_for = [](const char* host, uint16_t port) {
        return ntohs(web_server_address(support::ipv4(host, port)).sin_port);
    };
    setenv("PHONE_HTTP_PORT", "8101", 1);
    EXPECT_EQ(port_for("127.0.0.1", 80), 8101);
    EXPECT_EQ(port_for("127.0.0.1", 81), 81);
    EXPECT_EQ(port_for("127.0.0.2", 80), 80);
}

TEST(clock, under_a_root_setting_it_is_only_recorded) {
    const support::scratch_root root;
    const int64_t time = wall_time();
    // One second ahead, so that the file has to hold the time given and not the clock's own
    // reading.
    ASSERT_TRUE(set_wall_time(time + 1));
    EXPECT_EQ(root.read("/tmp/clock.set"), std::to_string(time + 1) + "\n");
}

TEST(clock, a_time_out_never_ends_early_or_overflows) {
    support::fake_clock clock;
    EXPECT_EQ(timeout_until(now() + 1200us), 2);
    EXPECT_EQ(timeout_until(now() - 1s), 0);
    // A year is 31,536,000,000 ms, far beyond the 2,147,483,647 that an int holds.
    EXPECT_EQ(timeout_until(now() + 24h * 365), INT_MAX);
    sleep_for(1h);
    EXPECT_EQ(clock.elapsed(), 1h);
}

TEST(device, a_socket_carries_requests_records_failures_and_events) {
    const support::private_network network;
    const support::scratch_root root;
    const unique_fd listener = unix_bind(root.path("/dev/gpio"), SOCK_SEQPACKET);
    // device_open() connects twice before this thread accepts anything, so both connections must
    // fit in the queue.
    listen(listener.get(), 2);
    const auto node = device_open("/dev/gpio");
    ASSERT_TRUE(node);

    const auto next_packet = [](const unique_fd& fd) {
        char packet[64];
        return std::string(packet, static_cast<size_t>(read(fd.get(), packet, sizeof packet)));
    };
    // Connections are accepted in the order they were made: requests first, then events.
    unique_fd requests(accept(listener.get(), nullptr, nullptr));
    const unique_fd events(accept(listener.get(), nullptr, nullptr));
    EXPECT_EQ(next_packet(requests), "R");
    EXPECT_EQ(next_packet(events), "E");

    send(events.get(), "event", 5, 0);
    // The answer is queued before the question, because device_request() blocks this thread until
    // a reply is there. Four zero bytes are the errno for success; 09 00 is the new record, 9 in
    // little-endian order.
    send(requests.get(), "\0\0\0\0\x09\0", 6, 0);
    uint16_t record = 7;
    EXPECT_TRUE(device_request(*node, 0x8900, record));
    // The request went out with the old record: code 0x8900 as 00 89 00 00, then 7 as 07 00.
    EXPECT_EQ(next_packet(requests), "\0\x89\0\0\x07\0"s);
    EXPECT_EQ(record, 9);
    EXPECT_EQ(next_packet(node->fd), "event");

    // Hexadecimal 10 is 16, which is EBUSY on Linux. A reply of the bare errno word is long enough
    // to count as an answer.
    send(requests.get(), "\x10\0\0\0", 4, 0);
    EXPECT_FALSE(device_request(*node, 1, record));
    EXPECT_EQ(errno, EBUSY);
    // With the peer gone the request has to fail by its return value; MSG_NOSIGNAL keeps SIGPIPE
    // from ending the test.
    requests.reset();
    EXPECT_FALSE(device_request(*node, 1, record));
}

TEST(text, the_ends_of_a_text_are_safe) {
    // Four separators give five pieces, the empty ones at both ends included.
    EXPECT_THAT(split(",a,,b,", ','), ElementsAre("", "a", "", "b", ""));
    EXPECT_EQ(trim(" \r\n"), "");
    EXPECT_EQ(after("host", ':'), "");
    EXPECT_EQ(to_int("99999999999999999999"), INT_MAX);
    // The result has 256 characters, so a buffer of 256 bytes would have no room for the closing
    // null.
    EXPECT_EQ(format("%s!", std::string(255, 'x').c_str()), std::string(255, 'x') + "!");
}

} // namespace
} // namespace platform
