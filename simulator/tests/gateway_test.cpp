// The media gateway against literal bytes of its protocol and of RTP.
#include <gmock/gmock.h>

#include "desk/phone.h"
#include "platform/files.h"
#include "platform/unix_socket.h"
#include "support/network.h"

namespace {

using namespace std::literals;
using support::usual_patience;

// Fills with zero bytes, as the protocol's fixed-width fields need, and cuts a text that is
// longer.
std::string padded(std::string text, size_t size) {
    text.resize(size);
    return text;
}

const std::string channel_1 = "\1\0\0\0"s;
const std::string no_endpoint(6, '\0');
// Four address bytes, then the port with its high byte first: 0x0fa0 is 4000. The s suffix keeps
// the zero bytes, at which a plain literal would end.
const std::string port_4000 = "\x7f\0\0\1\x0f\xa0"s;
// A format takes 51 bytes: 32 for the name and 19 for the numbers. Unlike ports, these have the
// low byte first, so 0x40 0x1f is 8000.
const std::string ulaw = padded("ulaw", 32) + "\0\0\0\0\0\0\x40\x1f\0\0\x08\0\0\0\0\0\1\0\0"s;
const std::string alaw_30_ms = padded("alaw", 32) + "\x08\0\0\0\0\0\x40\x1f\0\0\x08\0\0\0\x1e\0\1\0\0"s;

// The flags are the client's; what they mean is not said, and the gateway lets them change nothing.
std::string channel_info(const std::string& remote_rtp, const std::string& remote_rtcp,
                         const std::string& format, char flags = 3,
                         const std::string& local_rtp = no_endpoint) {
    return channel_1 + "\1\0\0\0"s + flags + local_rtp + no_endpoint + remote_rtp + remote_rtcp + format;
}

struct session {
    explicit session(desk::phone& phone)
        : fd(platform::unix_connect(phone.root().path("/tmp/mg0"), SOCK_STREAM)) {}

    // A request is sent behind a two-byte length, low byte first. Only one byte of it is filled
    // in, so requests must stay below 256 bytes. An accepted request is answered with its own
    // number plus one, a refused one with zero and a text.
    std::string ask(const std::string& request) const {
        platform::write_all(fd.get(), padded({static_cast<char>(request.size())}, 2) + request);
        uint16_t length = 0;
        // A stream may deliver a message in pieces; MSG_WAITALL waits for the full length.
        recv(fd.get(), &length, sizeof length, MSG_WAITALL);
        std::string reply(length, '\0');
        recv(fd.get(), reply.data(), length, MSG_WAITALL);
        return reply;
    }

    // Gives the local RTP endpoint, which may be asked for.
    std::string open(const std::string& local = no_endpoint) const {
        // The endpoint follows the reply's number (1 byte), the channel (4), a field of 4 and the
        // flags (1), hence offset 10.
        return ask("\3" + channel_info(no_endpoint, port_4000, "", 3, local)).substr(10, 6);
    }

    std::string configure(const std::string& remote, const std::string& format, char flags = 3) const {
        return ask("\5" + channel_1 + channel_info(remote, no_endpoint, format, flags));
    }

    void enable(char mode) const { EXPECT_EQ(ask("\7" + channel_1 + mode), "\x08"); }

    platform::unique_fd fd;
};

// The order of the members matters: the telephone starts inside the private network, and the
// session connects to a socket of that telephone.
struct gateway : testing::Test {
    support::private_network network;
    desk::phone phone{{.programs = false, .voice = 440}};
    session call{phone};
};

TEST_F(gateway, reports_its_two_codecs) {
    // Each codec's payload type goes in front of these 18 bytes, which with the name makes 32 + 1
    // + 18 = 51.
    const std::string g711 = "\0\xfa\0\0\0\x40\x1f\0\0\x08\0\x08\0\x14\0\1\0\0"s;
    EXPECT_EQ(call.ask("\1"), "\2" + padded("phonesim", 32) + "\0\0\1\1"s + padded("handset", 32) + "\2" +
                                  padded("ulaw", 32) + '\0' + g711 + padded("alaw", 32) + '\x08' + g711);
}

TEST_F(gateway, keeps_a_channel_until_it_or_its_session_is_closed_and_refuses_the_rest) {
    EXPECT_EQ(call.configure(port_4000, ulaw), "\0no such channel\0"s);
    const std::string local = call.open();
    EXPECT_EQ(local.substr(0, 4), "\x7f\0\0\1"s);
    // Padded to the full 51 bytes, so that it is refused for its name; the next request is refused
    // for its size.
    EXPECT_EQ(call.configure(port_4000, padded("g729", 51)), "\0no such codec\0"s);
    EXPECT_EQ(call.configure(port_4000, "short"), "\0malformed request\0"s);
    EXPECT_EQ(call.ask("\x0b"), "\0no such request\0"s);

    const std::string configured = call.configure(port_4000, ulaw);
    // The RTP port is even, so adding one to its low byte never carries into the high byte.
    const std::string local_rtcp = local.substr(0, 5) + static_cast<char>(local[5] + 1);
    EXPECT_EQ(configured, "\6" + channel_1 + channel_1 + "\1\0\0\0\3"s + local + local_rtcp + port_4000 +
                              "\x7f\0\0\1\x0f\xa1"s + ulaw);
    // Neither the event format nor the empty endpoint replaces what was set before: the reply
    // still names ulaw and port 4000.
    EXPECT_EQ(call.configure(no_endpoint, padded(padded("rfc2833", 32) + 'e', 51)), configured);
    EXPECT_EQ(call.ask("\x0f\5crypt\7VOS2000"), "\x10");
    EXPECT_EQ(call.ask("\x09" + channel_1), "\x0a");

    call.open();
    call.configure(port_4000, padded("t38fax", 51));
    EXPECT_EQ(phone.state("channels"), "t38fax:off");
    // Closing the connection, without a request to close the channel, must remove it.
    call.fd.reset();
    EXPECT_EQ(phone.state("channels"), "");
}

// As when a call's voice gives way to its fax, whose SDP names the port of the voice.
TEST_F(gateway, opens_a_channel_at_the_port_asked_for_while_that_is_free) {
    const std::string voice = call.open();
    call.fd.reset();
    const session fax(phone);
    EXPECT_EQ(fax.open(voice), voice);
    const std::string configured = fax.configure(port_4000, padded("t38fax", 51));
    // Offset 14, as this reply has the channel twice; the 12 bytes are the local RTP and RTCP
    // endpoints.
    EXPECT_EQ(configured.substr(14, 12), voice + voice.substr(0, 5) + static_cast<char>(voice[5] + 1));

    // The fax still holds the port, so this channel gets another one at the same address.
    const session another(phone);
    const std::string elsewhere = another.open(voice);
    EXPECT_NE(elsewhere, voice);
    EXPECT_EQ(elsewhere.substr(0, 4), "\x7f\0\0\1"s);
}

TEST_F(gateway, sends_voice_in_the_packets_asked_for_and_digits_as_events) {
    // Listens before the channel is switched on, so that packet number 0 is not missed.
    support::udp_peer far_end(4000);
    call.open();
    call.configure(port_4000, alaw_30_ms);
    call.enable(1);
    const std::string first = far_end.receive(usual_patience).value();
    // 0x88 is type 8 with the marker, which only the first packet of the voice has, and the
    // sequence starts at 0.
    EXPECT_EQ(first.substr(0, 4), "\x80\x88\0\0"s);
    // 30 ms at 8 samples a millisecond are 240 samples, each coded as one byte.
    EXPECT_EQ(first.size(), 12u + 240);
    EXPECT_EQ(far_end.receive(usual_patience).value().substr(0, 4), "\x80\x08\0\1"s);

    EXPECT_EQ(call.ask("\x0d\6" + channel_1 + "\2\0\x65#"s), "\x0e");
    std::string events; // the marker and type, and the payload, of each packet
    while (events.size() < 7 * 5) {
        const std::string packet = far_end.receive(usual_patience).value();
        // An event packet has 12 + 4 bytes, which tells it from voice packets of 252. Each is also
        // sent back, so that the telephone receives its own digit.
        if (packet.size() == 16) {
            events += packet[1] + packet.substr(12);
            far_end.reply(packet);
        }
    }
    // The durations run 160, 320, 480, 640 and 800, and the last packet comes three times, with
    // the end bit turning 0x0a into 0x8a. Only the first type byte has the marker, 0xe5 instead of
    // 0x65.
    EXPECT_EQ(events, "\xe5\x0b\x0a\0\xa0\x65\x0b\x0a\1\x40\x65\x0b\x0a\1\xe0\x65\x0b\x0a\2\x80"
                      "\x65\x0b\x8a\3\x20\x65\x0b\x8a\3\x20\x65\x0b\x8a\3\x20"s);
    EXPECT_TRUE(phone.reports("dtmf-received", "#"));
    // The seven packets that came back share a timestamp and must count as one digit.
    EXPECT_THAT(phone.history("dtmf-received"), testing::SizeIs(1));
}

TEST_F(gateway, lets_the_voice_flow_both_ways_while_the_channel_is_on_whatever_its_flags) {
    // Each telephone speaks with a tone of its own, so the frequencies heard tell whose voice
    // arrives.
    desk::phone bob({.programs = false, .voice = 700});
    const session at_bob(bob);
    const std::string near = call.open();
    const std::string far = at_bob.open();
    at_bob.configure(near, ulaw);
    at_bob.enable(1);
    call.enable(1);
    for (const char flags : {0, 1, 2}) {
        const std::string reply = call.configure(far, ulaw, flags);
        // The reply has 3 in the place of the flags, whatever was sent.
        EXPECT_EQ(reply.at(13), 3);
        EXPECT_EQ(phone.state("channels"), "ulaw:on");
        EXPECT_TRUE(bob.hears({440})) << int{flags};
        EXPECT_TRUE(phone.hears({700})) << int{flags};
    }

    const auto send_digit = [&](const std::string& digit) {
        EXPECT_EQ(call.ask("\x0d\6" + channel_1 + "\2\0\x65"s + digit), "\x0e");
    };
    call.enable(0);
    EXPECT_EQ(phone.state("channels"), "ulaw:off");
    send_digit("#"); // a telephone event is RTP as well
    EXPECT_TRUE(bob.hears({}));
    EXPECT_TRUE(phone.hears({}));
    call.enable(1);
    send_digit("5");
    EXPECT_TRUE(bob.reports("dtmf-received", "5"));
    // The '#' queued while the channel was off must be gone, not merely late.
    EXPECT_THAT(bob.history("dtmf-received"), testing::ElementsAre("5"));
}

TEST_F(gateway, mixes_a_conference_so_that_everybody_hears_the_two_others) {
    desk::phone bob({.programs = false, .voice = 700});
    desk::phone carol({.programs = false, .voice = 1100});
    // Declared after the telephones, so that the sessions close before the telephones go.
    const session second_call(phone), at_bob(bob), at_carol(carol);
    const auto join = [](const session& here, const session& there, const std::string& format) {
        const std::string near = here.open();
        here.configure(there.open(), format);
        there.configure(near, format);
        // Only the far side is switched on here; the test chooses the mode of the near side.
        there.enable(1);
    };
    join(call, at_bob, ulaw);
    join(second_call, at_carol, alaw_30_ms);

    call.enable(1);
    EXPECT_TRUE(phone.hears({700}));
    EXPECT_TRUE(bob.hears({440}));
    // Carol's channel is on, but the call that leads to her is not, so she hears nothing and is
    // not heard.
    EXPECT_TRUE(carol.hears({}));

    // Mode 2 on both calls joins them. Nobody may hear their own tone back, and the two calls
    // differ in codec and packet length, so the mixing cannot depend on equal packets.
    call.enable(2);
    second_call.enable(2);
    EXPECT_TRUE(phone.hears({700, 1100}));
    EXPECT_TRUE(bob.hears({440, 1100}));
    EXPECT_TRUE(carol.hears({440, 700}));
}

} // namespace
