/*
 * Tests the client of the media gateway against a scripted gateway on a Unix socket, which records
 * the requests and can be told to answer badly or to die. The fixture gives each of its tests a
 * client, a session and an open channel 1, so the requests for these are already recorded when a
 * test begins. Further tests use bare socket pairs for the framing of messages and compare how two
 * functions read an address.
 */
#include <gmock/gmock.h>

#include <thread>

#include "bytes.h"
#include "gateway/connection.h"
#include "gateway/session.h"
#include "platform/unix_socket.h"
#include "scripted_gateway/scripted_gateway.h"
#include "support/network.h"
#include "support/scratch.h"

namespace quorin {
namespace {

using platform::bytes_of;
using platform::unique_fd;
using testing::ElementsAre;
using testing::IsEmpty;

// The address fields of a channel with none set. An address with its port takes six of these
// bytes.
const std::string no_endpoints(24, '\0');

channel_info channel_with_id(uint32_t id) {
    channel_info channel;
    channel.channel_id = id;
    return channel;
}

struct gateway_client : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(mg_create_session(client.get(), session));
        ASSERT_TRUE(mg_open_channel(session, channel_with_id(1)));
    }

    uint16_t kept_port() const { return ntohs(mg_get_channel_info(session, 1)->local_rtp.value().sin_port); }

    // The order matters: the gateway listens under the root, the client connects to the gateway,
    // and the session, declared last, is destroyed while its client still exists.
    support::scratch_root root;
    scripted_gateway gateway{root.path("/tmp/mg0")};
    std::unique_ptr<mgcli> client = create_mgcli(gateway.path());
    mg_session_handle session;
};

TEST_F(gateway_client, requests_have_their_wire_form) {
    EXPECT_EQ(mg_getinfo(client.get())->devices.at(0).formats.at(1).name, "alaw");
    EXPECT_TRUE(mg_set_channel_info(session, 1, channel_with_id(1)));
    // No channel 0x0102 is open: the client passes the number on unchecked, and its unequal bytes
    // show the order on the wire, 02 01 00 00.
    EXPECT_TRUE(mg_set_channel_enable(session, 0x0102, MG_CHANNEL_CONFERENCE));
    EXPECT_TRUE(mg_send_event(session, 1, MG_EVENT_DTMF, bytes_of("e#")));
    EXPECT_TRUE(mg_set_session_attr(session, "crypt", "VOS2000"));
    EXPECT_TRUE(mg_close_channel(session, 1));
    // The first two payloads come from creating the client and opening the channel. The call of
    // mg_getinfo adds none, so it returns what was fetched at the start. Texts and event data
    // follow their length, which is two bytes for an event and one for an attribute's name or
    // value.
    EXPECT_THAT(gateway.take_payloads(),
                ElementsAre(hex("01"), hex("03 01000000 00000000 00") + no_endpoints,
                            hex("05 01000000 01000000 00000000 00") + no_endpoints, hex("07 02010000 02"),
                            hex("0d 06 01000000 0200 65 23"), hex("0f 05") + "crypt" + hex("07") + "VOS2000",
                            hex("09 01000000")));
    EXPECT_FALSE(mg_get_channel_info(session, 1));
}

TEST_F(gateway_client, what_cannot_succeed_is_not_sent) {
    // A payload may have 256 bytes. An event takes 1 + 1 + 4 + 2 before its data, which leaves
    // 248; the attribute takes 1 + 1 + 3 + 1 besides its value, which leaves 250. One byte more is
    // refused below.
    EXPECT_TRUE(mg_send_event(session, 1, MG_EVENT_DTMF, bytes_of(std::string(248, 'x'))));
    EXPECT_TRUE(mg_set_session_attr(session, "abc", std::string(250, 'x')));
    gateway.take_payloads();

    EXPECT_FALSE(mg_send_event(session, 1, MG_EVENT_DTMF, bytes_of(std::string(249, 'x'))));
    EXPECT_FALSE(mg_set_session_attr(session, "abc", std::string(251, 'x')));
    EXPECT_FALSE(mg_close_channel(session, 2));
    EXPECT_FALSE(mg_set_channel_info(session, 2, channel_with_id(2)));
    // The valid slots run from 0 to 15, so -1 and 16 lie just outside them, and 1 has no session.
    for (const int slot : {-1, 1, 16}) {
        EXPECT_FALSE(mgcli_ops.set_channel_enable(*client, slot, 1, MG_CHANNEL_ON));
        EXPECT_FALSE(mgcli_ops.get_session_info(*client, slot));
        EXPECT_FALSE(mgcli_ops.close_session(*client, slot));
    }
    EXPECT_THAT(gateway.take_payloads(), IsEmpty());
}

TEST_F(gateway_client, a_session_holds_sixteen_channels_in_order) {
    // Channel 1 is open already, so 16 is the last that fits and 17 is refused.
    for (uint32_t id = 2; id <= 17; ++id)
        EXPECT_EQ(mg_open_channel(session, channel_with_id(id)), id <= 16);
    EXPECT_TRUE(mg_close_channel(session, 2));
    const auto& channels = mgcli_ops.get_session_info(*client, session.slot())->channels;
    ASSERT_EQ(channels.size(), 15);
    EXPECT_EQ(channels[1].channel_id, 3);
}

TEST_F(gateway_client, the_sixteen_slots_come_back_with_their_handles) {
    {
        std::array<mg_session_handle, 16> more;
        // The fixture's session holds one slot, which leaves fifteen.
        for (size_t i = 0; i < more.size(); ++i)
            EXPECT_EQ(mg_create_session(client.get(), more[i]), i < 15);
        EXPECT_EQ(gateway.open_sessions(), 16);
        // All slots are taken, so this succeeds only if the handle's old session is closed before
        // a slot is sought.
        EXPECT_TRUE(mg_create_session(client.get(), more[3])) << "in place of the one that it had";
    }
    EXPECT_EQ(gateway.open_sessions(), 1);
    EXPECT_TRUE(mg_close_session(session));
    EXPECT_FALSE(mg_close_session(session));
    EXPECT_EQ(gateway.open_sessions(), 0);
}

TEST_F(gateway_client, a_handle_of_a_replaced_client_cannot_reach_the_new_one) {
    // Destroys the old client, which ends its session and empties the handle. The new session may
    // well have the same slot number, so the old handle must not go by that alone.
    client = create_mgcli(gateway.path());
    mg_session_handle newer;
    ASSERT_TRUE(mg_create_session(client.get(), newer));
    EXPECT_FALSE(session);
    EXPECT_FALSE(mg_set_channel_enable(session, 1, MG_CHANNEL_ON));
    EXPECT_FALSE(mg_close_session(session));
    EXPECT_EQ(gateway.open_sessions(), 1);
}

TEST_F(gateway_client, a_bad_reply_fails_its_request_and_nothing_else) {
    // Port 5000 is 1388 in hexadecimal and stands in network order, unlike the little-endian
    // numbers around it.
    const std::string moved = hex("00000000 00 7f000001 1388") + no_endpoints.substr(6);
    // These replies are empty, cut short, a refusal without its final NUL, of the wrong type, for
    // another channel, or end in an incomplete format. A new port in such a reply must not be
    // kept.
    for (const std::string& reply :
         {std::string(), hex("06"), hex("06 01000000"), hex("00") + "no terminator",
          hex("04 01000000 01000000") + moved, hex("06 01000000 02000000") + moved,
          hex("06 01000000 01000000") + moved + "half a format"}) {
        gateway.answer_with(MG_SET_CHANNEL_INFO, reply);
        EXPECT_FALSE(mg_set_channel_info(session, 1, channel_with_id(1))) << testing::PrintToString(reply);
        EXPECT_EQ(kept_port(), scripted_gateway::first_rtp_port);
    }
    gateway.answer_with(MG_SET_CHANNEL_INFO, hex("06 01000000 01000000") + moved + std::string(3000, 'x'));
    EXPECT_TRUE(mg_set_channel_info(session, 1, channel_with_id(1)));
    EXPECT_EQ(kept_port(), 5000);
    // Bytes of the long reply left in the stream would be taken for the start of this one.
    EXPECT_TRUE(mg_set_channel_enable(session, 1, MG_CHANNEL_ON)) << "the long reply was read to its end";
}

TEST_F(gateway_client, a_refusal_is_logged_with_its_reason) {
    // The %s must reach the log as it stands, so the reason may not serve as a format string.
    gateway.answer_with(MG_GET_INFO, hex("00") + "no DSP %s" + hex("00"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(create_mgcli(gateway.path()));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("no DSP %s\n"));
}

TEST_F(gateway_client, a_gateway_that_dies_fails_requests_without_a_signal) {
    // Announces two bytes and sends one. The next request then writes to a closed socket, where a
    // SIGPIPE would end the test program.
    gateway.die_on(MG_SET_CHANNEL_ENABLE, hex("0200 08"));
    EXPECT_FALSE(mg_set_channel_enable(session, 1, MG_CHANNEL_ON)) << "half a reply";
    EXPECT_FALSE(mg_set_channel_enable(session, 1, MG_CHANNEL_ON)) << "a broken pipe";
    EXPECT_FALSE(mg_create_session(client.get(), session));
    EXPECT_FALSE(create_mgcli(gateway.path()));
}

TEST(gateway_connection, a_message_follows_its_little_endian_length) {
    std::array<int, 2> ends{};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()), 0);
    const unique_fd ours(ends[0]);
    const unique_fd theirs(ends[1]);
    const std::string payload(0x0102, 'p');
    ASSERT_TRUE(mgcli_send_packet(ours.get(), bytes_of(payload)));
    std::string sent(1024, '\0');
    sent.resize(read(theirs.get(), sent.data(), sent.size()));
    EXPECT_EQ(sent, hex("02 01") + payload);

    ASSERT_EQ(write(theirs.get(), sent.data(), sent.size()), sent.size());
    // The message has 258 bytes; the caller's limit cuts it to 256.
    EXPECT_EQ(mgcli_recv_packet(ours.get(), 256), std::vector<uint8_t>(256, 'p'));
}

TEST(gateway_connection, a_reply_that_comes_in_pieces_is_read_whole) {
    std::array<int, 2> ends{};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()), 0);
    const unique_fd ours(ends[0]);
    const unique_fd theirs(ends[1]);
    // As a gateway does, it answers the second request only once it has come.
    std::thread gateway([&] {
        // The first break falls inside the two-byte length, the second inside the payload. The
        // pauses keep the pieces from arriving together.
        for (const std::string& piece : {hex("05"), hex("00") + "abc", std::string("de")}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            send(theirs.get(), piece.data(), piece.size(), 0);
        }
        char request = 0;
        if (recv(theirs.get(), &request, 1, 0) == 1)
            send(theirs.get(), (hex("0100") + "f").data(), 3, 0);
    });
    // Must return after the fifth byte: the gateway sends nothing more until it is asked.
    EXPECT_EQ(mgcli_recv_packet(ours.get(), 256), std::vector<uint8_t>({'a', 'b', 'c', 'd', 'e'}));
    ASSERT_EQ(send(ours.get(), "?", 1, 0), 1);
    EXPECT_EQ(mgcli_recv_packet(ours.get(), 256), std::vector<uint8_t>({'f'}));
    gateway.join();
}

TEST(gateway_connection, the_client_and_the_watcher_read_an_address_alike) {
    const support::private_network network;
    const support::scratch_root root;
    const scripted_gateway gateway(root.path("/tmp/mg0"));
    const unique_fd listener(socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in local = support::ipv4("127.0.0.1", 6221);
    ASSERT_EQ(bind(listener.get(), platform::as_sockaddr(local), sizeof local), 0);
    // Nobody accepts the connections; they succeed by waiting in this queue, which must have room
    // for all of them.
    ASSERT_EQ(listen(listener.get(), 32), 0);

    // An address without a port goes to 6221. A prefix settles the kind, so a path after "tcp:"
    // fails, and 127.0.1 is refused although some parsers read it as an address.
    const std::pair<std::string, bool> cases[] = {
        {gateway.path(), true},           {"unix:" + gateway.path(), true},
        {"tcp:" + gateway.path(), false}, {"127.0.0.1", true},
        {"tcp:127.0.0.1", true},          {"127.0.0.1:6221", true},
        {"127.0.0.1:9", false},           {"127.0.1", false},
        {"127.0.0.257", false},           {"127.0.0.1x", false},
        {"unix:127.0.0.1", false},        {"", false},
    };
    for (const auto& [address, connects] : cases) {
        EXPECT_EQ(static_cast<bool>(mgcli_connect(address)), connects) << address;
        EXPECT_EQ(static_cast<bool>(create_mg_socket(address)), connects) << address;
    }
}

} // namespace
} // namespace quorin
