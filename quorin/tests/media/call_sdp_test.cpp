#include "media/call_sdp.h"

#include "media/codec_map.h"
#include "media_fixture.h"

namespace quorin {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

using call_sdp = media_fixture;

std::string text(const sdp_message& sdp) {
    return sdp ? platform::replace_all(sdp_to_text(*sdp), "\r", "") : "none";
}

std::string media_text(const sdp_message& sdp) {
    return sdp ? text(sdp).substr(text(sdp).find("m=")) : "none";
}

TEST_F(call_sdp, an_offer_has_the_gateways_codecs_in_its_order) {
    gi_outband_dtmf_type = 1;
    gi_set_ptime = 30;
    open_call();
    EXPECT_EQ(text(line_create_sdp(ln)), "v=0\no=KUV 1700000001 1700000001 IN IP4 127.0.0.1\ns=KUV Session\n"
                                         "c=IN IP4 127.0.0.1\nt=0 0\nm=audio 4000 RTP/AVP 0 18 4 8 101\n"
                                         "a=rtpmap:0 PCMU/8000\na=rtpmap:18 G729/8000\na=rtpmap:4 G723/8000\n"
                                         "a=rtpmap:8 PCMA/8000\na=rtpmap:101 telephone-event/8000\n"
                                         "a=fmtp:101 0-15\na=ptime:30\n");
}

TEST_F(call_sdp, a_user_agent_with_blanks_still_makes_a_valid_origin) {
    application.phone.user_agent = "DESK 100";
    open_call();
    EXPECT_THAT(text(line_create_sdp(ln)),
                HasSubstr("o=DESK_100 1700000001 1700000001 IN IP4 127.0.0.1\ns=DESK 100\n"));
}

TEST_F(call_sdp, answers) {
    gi_outband_dtmf_type = 1;
    call& c = open_call();
    c.dtmf_pt = 99;
    const std::string alaw = "m=audio 4000 RTP/AVP 8 99\na=rtpmap:8 PCMA/8000\n"
                             "a=rtpmap:99 telephone-event/8000\na=fmtp:99 0-15\n";
    const std::string events = "a=rtpmap:96 telephone-event/8000\n";
    const std::pair<std::string, std::string> cases[] = {
        {"m=audio 5004 RTP/AVP 8 96\n" + events,
         "m=audio 4000 RTP/AVP 8 96\na=rtpmap:8 PCMA/8000\n" + events + "a=fmtp:96 0-15\n"},
        {"m=audio 5004 RTP/AVP 8\n", alaw},
        {"m=video 5000 RTP/AVP 31 34\nm=video 5002 RTP/AVP 31\nm=audio 5004 RTP/AVP 8\n",
         "m=video 0 RTP/AVP 31\nm=video 0 RTP/AVP 31\n" + alaw},
        {"m=audio 5004 RTP/AVP 8 99\na=rtpmap:99 G729/8000\n",
         "m=audio 4000 RTP/AVP 8 99\na=rtpmap:8 PCMA/8000\na=rtpmap:99 G729/8000\n"},
        {"m=audio 5004 RTP/AVP 8\nm=audio 5006 RTP/AVP 0\n", alaw + "m=audio 0 RTP/AVP 0\n"},
        {"m=image 5000 udptl t38\nm=audio 5004 RTP/AVP 8\n", "m=image 0 udptl t38\n" + alaw},
        {"m=audio 0 RTP/AVP 0\nm=audio 5004 RTP/AVP 8\n", "m=audio 0 RTP/AVP 0\n" + alaw},
        {"m=audio 0 RTP/AVP 8\n", alaw},
        {"m=audio 0 RTP/AVP 8\nm=image 5000 udptl t38\n", "none"},
        {"m=audio 5004 RTP/AVP 3 96\n" + events, "none"},
        {"m=audio 5004 RTP/AVP 96\n" + events + "m=image 5000 udptl t38\n", "none"},
        {"m=audio 5004 RTP/AVP 3\n", "none"},
        {"m=image 5000 udptl t38\n", "none"},
        {"", "none"},
    };
    for (const auto& [offered, answered] : cases)
        EXPECT_EQ(media_text(call_create_local_sdp(c, *peer_sdp(offered))), answered) << offered;
}

TEST_F(call_sdp, the_packet_time_of_an_offer_is_kept_for_later) {
    call& c = open_call();
    EXPECT_THAT(text(call_create_local_sdp(c, *peer_sdp("m=audio 5004 RTP/AVP 0\na=ptime:30\n"))),
                HasSubstr("a=ptime:30\n"));
    EXPECT_THAT(text(line_create_local_sdp(ln, *peer_sdp("m=audio 5004 RTP/AVP 0\na=ptime:-5\n"))),
                HasSubstr("a=ptime:30\n"));
}

TEST_F(call_sdp, a_line_with_t38_answers_an_image_offer_with_t38_and_turns_the_other_lines_off) {
    ln.t38_enabled = true;
    call& c = open_call();
    const std::pair<std::string, std::string> cases[] = {
        {"m=audio 0 RTP/AVP 0\nm=IMAGE 5000 udptl t38\n", "m=audio 0 RTP/AVP 0\nm=image 4000 udptl t38\n"},
        {"m=audio 5004 RTP/AVP 8 0\nm=image 5000 udptl t38\nm=image 5002 udptl t38\n",
         "m=audio 0 RTP/AVP 8\nm=image 4000 udptl t38\nm=image 0 udptl t38\n"},
    };
    for (const auto& [offered, answered] : cases) {
        c.t38_pending = false;
        EXPECT_EQ(media_text(call_create_local_sdp(c, *peer_sdp(offered))), answered) << offered;
        EXPECT_TRUE(c.t38_pending);
    }
}

TEST_F(call_sdp, the_fast_cipher_is_announced_and_echoed) {
    call& c = open_call();
    const auto key = HasSubstr("\nk=X-ACrypt\n");
    const sdp_message offer = peer_sdp("m=audio 5004 RTP/AVP 0\nk=X-ACrypt\n");
    EXPECT_THAT(text(call_create_local_sdp(c, *offer)), Not(key));

    gi_fast_crypt = true;
    EXPECT_THAT(text(line_create_sdp(ln)), key);
    EXPECT_THAT(text(line_create_t38_sdp(ln)), key);
    EXPECT_THAT(text(line_create_sdp_with_call(c)), Not(key));
    EXPECT_THAT(text(call_create_local_sdp(c, *peer_sdp("m=audio 5004 RTP/AVP 0\nk=clear:x\n"))), Not(key));
    const sdp_message answer = call_create_local_sdp(c, *offer);
    sdp_set_acrypt_key(*answer, *offer);
    EXPECT_THAT(text(answer), key);
}

TEST_F(call_sdp, hold_and_resume_are_each_newer_and_drop_the_direction_of_an_answer) {
    call& c = open_call();
    c.local_sdp = call_create_local_sdp(c, *peer_sdp("m=audio 5004 RTP/AVP 0\na=sendonly\n"));
    const std::string stream = "t=0 0\nm=audio 4000 RTP/AVP 0\na=rtpmap:0 PCMU/8000\n";
    const auto head = [](const std::string& version, const std::string& address) {
        return "v=0\no=KUV 1700000001 " + version + " IN IP4 127.0.0.1\ns=KUV Session\nc=IN IP4 " + address +
               "\n";
    };
    EXPECT_EQ(text(c.local_sdp), head("1700000001", "127.0.0.1") + stream + "a=recvonly\n");
    EXPECT_EQ(text(line_create_resume_sdp(c)), head("1700000002", "127.0.0.1") + stream);
    EXPECT_EQ(text(line_create_hold_sdp(c)), head("1700000003", "0.0.0.0") + stream + "a=sendonly\n");
    EXPECT_EQ(text(line_create_resume_sdp(c)), head("1700000004", "127.0.0.1") + stream);
    EXPECT_EQ(text(c.local_sdp), head("1700000004", "127.0.0.1") + stream);
}

// Whatever builds it and however late, a call's next SDP keeps the session id, and its version is the last
// one's + 1.
TEST_F(call_sdp, the_sdps_of_a_call_are_one_session_whose_version_steps_by_one) {
    call& c = open_call();
    const sdp_message offer = peer_sdp("m=audio 5004 RTP/AVP 0\n");
    const auto origin = [](const sdp_message& sdp) {
        const std::string all = text(sdp);
        const size_t start = all.find("o=KUV ") + 6;
        return all.substr(start, all.find(" IN ", start) - start);
    };
    EXPECT_EQ(origin(call_create_local_sdp(c, *offer)), "1700000001 1700000001");
    c.remote_sdp = sdp_clone(*offer);
    EXPECT_TRUE(phone_init_media(c, use_remote_sdp)); // reads an answer that it does not send
    EXPECT_EQ(origin(line_create_sdp(ln)), "1700000001 1700000002");
    EXPECT_EQ(origin(call_create_t38_sdp(c)), "1700000001 1700000003");
    wait(5s);
    EXPECT_EQ(origin(line_create_sdp_with_call(c)), "1700000001 1700000004");
    EXPECT_EQ(origin(call_create_audio_answer(c, *offer)), "1700000001 1700000005");

    ln.current_call = std::make_unique<call>(ln); // another session
    ASSERT_TRUE(phone_open_media(*ln.current_call));
    EXPECT_EQ(origin(line_create_sdp(ln)), "1700000006 1700000006");
}

TEST_F(call_sdp, nothing_is_built_without_a_call_or_a_local_address) {
    EXPECT_FALSE(line_create_sdp(ln));
    EXPECT_FALSE(line_create_t38_sdp(ln));
    gateway.answer_with(MG_OPEN_CHANNEL, std::string("\4\1").append(32, '\0'));
    call& c = open_call();
    EXPECT_FALSE(line_create_sdp(ln));
    EXPECT_FALSE(call_create_local_sdp(c, *peer_sdp("m=audio 5004 RTP/AVP 0\n")));
    EXPECT_FALSE(call_create_t38_sdp(c));
    EXPECT_FALSE(c.t38_pending);
}

TEST_F(call_sdp, an_account_has_the_codecs_of_its_preference) {
    gi_alias_codec = true;
    gi_syscfg_type = config_source::environment;
    account.i_id = 2;
    call& c = open_call();
    const std::pair<const char*, std::string> cases[] = {{" g729,ulaw ulaw : gsm,speex", "18 0 3"},
                                                         {"g729a,g729,ULAW,alaw,,ulaw", "18 8"},
                                                         {"", "0 8 4 18 3"}};
    ln.account = &account;
    for (const auto& [preference, payloads] : cases) {
        setenv("P2_AUDIO_CODEC_PREFERENCE", preference, 1);
        alias_media_init(account);
        EXPECT_THAT(media_text(line_create_sdp(ln)), StartsWith("m=audio 4000 RTP/AVP " + payloads + "\n"));
    }

    const sdp_message gsm = peer_sdp("m=audio 5004 RTP/AVP 3\n");
    EXPECT_FALSE(call_create_local_sdp(c, *gsm)) << "the call's own account counts";
    c.account = &account;
    EXPECT_TRUE(call_create_local_sdp(c, *gsm));
}

} // namespace
} // namespace quorin
