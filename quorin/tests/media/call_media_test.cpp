#include "media/call_sdp.h"
#include "media/rfc2833.h"
#include "media_fixture.h"

namespace quorin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct call_media : media_fixture {
    // Answers the offer and sets the channel up from that answer.
    static bool answer(call& c, const std::string& offered, channel_start start = start_enabled) {
        c.remote_sdp = peer_sdp(offered);
        c.local_sdp = call_create_local_sdp(c, *c.remote_sdp);
        return phone_init_media(c, use_local_sdp, start);
    }

    gateway_session session() { return gateway.sessions().at(0); }

    // The channel in the first of the requests since the last look, which begins at that offset.
    channel_info sent_channel(size_t offset) {
        channel_info channel;
        EXPECT_TRUE(
            decode_channel_info(platform::bytes_of(gateway.take_payloads().at(0)).subspan(offset), channel));
        return channel;
    }

    static std::string endpoints(const channel_info& channel) {
        std::string text;
        for (const auto& end :
             {channel.local_rtp, channel.local_rtcp, channel.remote_rtp, channel.remote_rtcp})
            text += end ? dotted(end->sin_addr) + ":" + std::to_string(ntohs(end->sin_port)) + " " : "- ";
        return text;
    }
};

TEST_F(call_media, a_channel_is_opened_towards_the_server_then_configured_and_enabled) {
    call& c = open_call();
    gateway.take_payloads();
    ASSERT_TRUE(phone_open_media(c));
    const channel_info opened = sent_channel(1);
    EXPECT_EQ(std::tuple(opened.channel_id, opened.channel_class, opened.channel_flags), std::tuple(1, 1, 3));
    EXPECT_EQ(endpoints(opened), "- - - 10.0.0.5:5060 ") << "the gateway chooses where it receives";

    ASSERT_TRUE(
        answer(c, "m=audio 5004 RTP/AVP 96 8\nc=IN IP4 10.0.0.7\na=rtpmap:96 telephone-event/8000\n"));
    EXPECT_EQ(endpoints(sent_channel(5)), "- - 10.0.0.7:5004 10.0.0.7:5005 ");
    EXPECT_EQ(session().dtmf_pt, 96);
    EXPECT_TRUE(phone_enable_media_conf(c));
    EXPECT_TRUE(phone_send_dtmf_event(c, '#'));
    EXPECT_EQ(gateway.take_payloads().back().substr(8), "\x65#");
    EXPECT_TRUE(phone_close_channel(c));
    ln.current_call.reset();
    EXPECT_THAT(gateway.take_requests(),
                ElementsAre("1 open", "1 end", "2 open", "2 set alaw", "2 on", "2 set rfc2833", "2 off",
                            "2 conference", "2 dtmf #", "2 close channel", "2 end"));
}

TEST_F(call_media, the_peers_answer_chooses_the_format) {
    call& c = open_call();
    c.local_sdp = line_create_sdp(ln);
    const std::pair<std::string, std::optional<media_fmt>> cases[] = {
        {"101 0\na=rtpmap:101 telephone-event/8000\n", media_fmt{"ulaw", 0, 0, 8000, 8, 0, 0, 1}},
        {"0\na=ptime:20\n", media_fmt{"ulaw", 0, 0, 8000, 8, 0, 20, 1}},
        {"0\na=ptime:99999999999\n", media_fmt{"ulaw", 0, 0, 8000, 8, 0, 65535, 1}},
        {"97\na=rtpmap:97 g729/8000\na=ptime:25\n", media_fmt{"g729a", 18, 0, 8000, 10, 0, 3, 10}},
        {"3 4\na=ptime:5\n", media_fmt{"g7231", 4, 0, 8000, 24, 0, 1, 30}},
        {"3\na=rtpmap:3 GSM/8000\n", std::nullopt},
    };
    for (const auto& [payloads, format] : cases) {
        gateway.take_payloads();
        c.remote_sdp = peer_sdp("m=audio 5004 RTP/AVP " + payloads);
        ASSERT_EQ(phone_set_channel_info(c), format.has_value()) << payloads;
        if (!format)
            continue;
        const channel_info channel = sent_channel(5);
        EXPECT_EQ(channel.format, format) << payloads;
        EXPECT_EQ(endpoints(channel), "127.0.0.1:4000 127.0.0.1:4001 10.0.0.9:5004 10.0.0.9:5005 ");
    }
    EXPECT_EQ(session().mode, MG_CHANNEL_OFF);
}

TEST_F(call_media, voice_goes_to_the_stream_that_was_accepted) {
    call& c = open_call();
    ASSERT_TRUE(answer(c, "m=audio 5002 RTP/SAVP 0\nm=audio 5004 RTP/AVP 8\n", keep_disabled));
    EXPECT_EQ(std::tuple(session().codec(), session().remote(), session().mode),
              std::tuple("alaw", "10.0.0.9:5004", MG_CHANNEL_OFF));
}

TEST_F(call_media, events_go_under_the_number_that_a_wideband_peer_has_for_our_clock_rate) {
    ASSERT_TRUE(answer(open_call(), "m=audio 5004 RTP/AVP 96 0 97 98\na=rtpmap:96 opus/48000/2\n"
                                    "a=rtpmap:97 telephone-event/48000\na=rtpmap:98 telephone-event/8000\n"));
    EXPECT_EQ(session().dtmf_pt, 98);
}

TEST_F(call_media, a_host_name_is_looked_up_and_the_proxy_stands_in_for_an_unknown_one) {
    application.resolver.hosts.push_back({"media.example", *parse_dotted("10.0.0.20"), {}});
    call& c = open_call();
    const auto remote_for = [&](const std::string& host) {
        EXPECT_TRUE(answer(c, "m=audio 5004 RTP/AVP 0\nc=IN IP4 " + host + "\n"));
        return session().remote();
    };
    EXPECT_EQ(remote_for("media.example"), "10.0.0.20:5004");
    // No query can be made of this name, so its look-up fails without a wait.
    EXPECT_EQ(remote_for("no..such"), "0.0.0.0:5004");
    account.proxy = "10.0.0.5:5070";
    c.account = &account;
    EXPECT_EQ(remote_for("no..such"), "10.0.0.5:5004");
}

TEST_F(call_media, a_missing_sdp_a_bad_port_or_a_refusal_fails_the_set_up) {
    call& c = open_call();
    EXPECT_FALSE(phone_init_media(c, use_remote_sdp));
    EXPECT_FALSE(phone_set_channel_info(c));
    EXPECT_FALSE(phone_init_t38_media(c, use_local_sdp, false));
    EXPECT_FALSE(answer(c, "m=audio 70000 RTP/AVP 0\n"));
    EXPECT_FALSE(phone_set_t38_channel_info(c, true));
    for (const mg_code request : {MG_SET_CHANNEL_INFO, MG_SET_CHANNEL_ENABLE}) {
        gateway.refuse(request);
        EXPECT_FALSE(answer(c, "m=audio 5004 RTP/AVP 0\n"));
    }
    EXPECT_EQ(session().mode, MG_CHANNEL_OFF);
    EXPECT_TRUE(phone_init_media(c, use_remote_sdp)) << "although the peer has no telephone events";
}

TEST_F(call_media, fax_parameters_travel_in_the_fields_of_a_format) {
    call& c = open_call();
    c.local_sdp = call_create_t38_sdp(c);
    c.remote_sdp = peer_sdp("m=image 6000 udptl t38\na=t38faxversion:0x2\na=T38FaxMaxBuffer:1800\n"
                            "a=T38FaxMaxDatagram:400\na=T38FaxUdpEC:t38UDPFEC\n");
    gateway.take_payloads();
    ASSERT_TRUE(phone_set_t38_channel_info(c, true));
    const channel_info channel = sent_channel(5);
    EXPECT_EQ(channel.format, (media_fmt{"t38fax", 2, 1, 1, 1800, 400, 1, 0}));
    EXPECT_EQ(endpoints(channel), "127.0.0.1:4000 127.0.0.1:4001 10.0.0.9:6000 10.0.0.9:6001 ");
    EXPECT_EQ(std::tuple(c.t38_pending, session().mode), std::tuple(false, MG_CHANNEL_OFF));

    c.t38_pending = true;
    ASSERT_TRUE(phone_init_t38_media(c, use_local_sdp, false));
    EXPECT_EQ(sent_channel(5).format, (media_fmt{"t38fax", 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(std::tuple(c.t38_pending, session().mode), std::tuple(false, MG_CHANNEL_ON));
}

TEST_F(call_media, the_ciphers_attributes_come_before_each_step) {
    gi_fast_crypt = true;
    call& c = open_call();
    for (const char* key : {"", "k=X-ACrypt\n", "k=clear:secret\n"}) {
        c.remote_sdp = peer_sdp(std::string("m=audio 5004 RTP/AVP 0\n") + key);
        phone_enable_media(c);
    }
    EXPECT_THAT(gateway.take_requests(),
                ElementsAre("1 open", "1 on", "1 attr crypt=X-ACrypt", "1 on", "1 attr crypt=", "1 on"));

    gi_fast_crypt = false;
    gi_vos_crypt = true;
    c.vos_call_ref = 55;
    phone_open_media(c);
    call_open_media(c, {});
    EXPECT_THAT(gateway.take_requests(), ElementsAre("1 end", "2 attr callReferenceValue=55",
                                                     "2 attr crypt=VOS2000", "2 open", "2 end", "3 open"));
}

using gateway_link = media_fixture;

TEST_F(gateway_link, it_is_tried_every_second_until_the_gateway_describes_itself) {
    gateway.die();
    line_connect_mg(ln);
    wait(1001ms);
    call c(ln);
    EXPECT_FALSE(phone_open_media(c));

    gateway.come_back();
    gateway.refuse(MG_GET_INFO);
    wait(1001ms);
    EXPECT_EQ(std::tuple(ln.mg_fd, application.sockets.size()), std::tuple(-1, 0));
    wait(990ms);
    EXPECT_FALSE(ln.mg_client);
    wait(11ms);
    EXPECT_TRUE(phone_open_media(c));
    EXPECT_EQ(ktimer_get_timeout(application.timers), -1);
}

TEST_F(gateway_link, a_restart_closes_the_old_sessions_and_brings_the_new_codecs) {
    call& old_call = open_call();
    klist_push(ln.calls, std::move(ln.current_call));
    gateway.die();
    EXPECT_FALSE(phone_enable_media(old_call));
    gateway.set_codecs({"alaw"});
    gateway.come_back();
    wait(1001ms);
    EXPECT_FALSE(old_call.mg_session);
    EXPECT_EQ(application.sockets.size(), 1);
    EXPECT_THAT(ln.codec_ctx, ElementsAre(testing::Field(&audio_codec::payload, 8)));

    open_call();
    gateway.take_requests();
    EXPECT_FALSE(phone_disable_media(old_call));
    klist_destroy(ln.calls);
    EXPECT_THAT(gateway.take_requests(), IsEmpty()) << "the new call has the old one's slot";
}

TEST(rfc2833, an_event_is_five_payloads) {
    rfc2833_event event = rfc2833_create_event('#').value();
    std::vector<rfc2833_payload> payloads;
    for (rfc2833_payload payload{}; rfc2833_fill_buffer(event, payload);)
        payloads.push_back(payload);
    const rfc2833_payload end{11, 0x87, 0x01, 0xe0};
    EXPECT_THAT(payloads,
                ElementsAre(rfc2833_payload{11, 7, 0, 160}, rfc2833_payload{11, 7, 1, 64}, end, end, end));
    EXPECT_FALSE(rfc2833_create_event('A'));
}

} // namespace
} // namespace quorin
