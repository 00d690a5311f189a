/*
 * Checks the parsing and writing of SDP and the drafting of an answer to an offer. The offers are
 * session_lines plus some media lines; answer_to() parses one, drafts the answer against the
 * codecs below and returns its text from the first media line on, so the tests compare whole
 * answers. Other tests feed damaged, cut-off or oversized bodies to the parser.
 */
#include <gmock/gmock.h>

#include "platform/text.h"
#include "stack/message.h"
#include "stack/offer_answer.h"

namespace quorin {
namespace {

using platform::replace_all;

const std::string session_lines = "v=0\no=peer 1 1 IN IP4 10.0.0.9\ns=-\nc=IN IP4 10.0.0.9\nt=0 0\n";

// Our side's numbers and encodings. An answer takes the encoding's name from here but the number
// from the offer.
const codec_context codecs = {
    {0, "PCMU/8000"}, {4, "G723/8000"}, {18, "G729/8000"}, {101, "telephone-event/8000"}};

// The answer from its first media line on.
std::string answer_to(const std::string& offered) {
    const sdp_draft answer = draft_answer(codecs, *sdp_parse(session_lines + offered));
    // The draft is given its origin and session name before it is written; both come before the
    // first "m=" and so drop out of the result. The ports in the expected answers are 0, even on
    // the accepted line.
    sdp_set_origin(*answer.sdp, "us", {1, 1}, "10.0.0.1");
    sdp_set_session_name(*answer.sdp, "-");
    const std::string text = replace_all(sdp_to_text(*answer.sdp), "\r", "");
    return text.substr(text.find("m="));
}

TEST(sdp, any_line_end_will_do) {
    // Ends without a line end on purpose: the written text must have one, and CR LF throughout,
    // whatever came in.
    const std::string text = session_lines + "m=audio 5004 RTP/AVP 0\nk=X-ACrypt\na=sendonly";
    for (const char* line_end : {"\n", "\r", "\r\n"}) {
        const sdp_message sdp = sdp_parse(replace_all(text, "\n", line_end));
        ASSERT_TRUE(sdp);
        EXPECT_EQ(sdp_to_text(*sdp_clone(*sdp)), replace_all(text + "\n", "\n", "\r\n"));
    }
}

TEST(sdp, a_body_with_endless_lists_is_malformed) {
    // The items lengthen the payload numbers, the attributes and the media lines in turn. 400 of
    // each pass and 3,000 make the body malformed.
    for (const char* item : {" 0", "\na=b", "\nm=a 1 b 0"}) {
        for (const size_t count : {400, 3000}) {
            const sip_message message = new_response(200, "OK");
            set_body(*message, "application/sdp",
                     session_lines + "m=audio 5004 RTP/AVP 0" +
                         replace_all(std::string(count, '.'), ".", item));
            EXPECT_EQ(get_sdp(*message).malformed, count == 3000) << count << item;
        }
    }
}

TEST(sdp, no_cut_off_text_is_read_past_its_end) {
    const std::string text =
        session_lines + "m=audio 5004 RTP/AVP\nm=audio 5006/2 RTP/AVP 0 \na=rtpmap:0 PCMU\n";
    for (size_t length = 0; length <= text.size(); ++length) {
        // The last end is given its length of 3, so that the null and the x after it are kept.
        for (const std::string& end : {std::string(), std::string("\n"), std::string("\n\0x", 3)}) {
            // Nothing is expected of the result: the test is that parsing and answering each cut
            // survive, and a sanitizer shows a stray read most surely.
            if (const sdp_message sdp = sdp_parse(text.substr(0, length) + end))
                draft_answer(codecs, *sdp);
        }
    }
    EXPECT_FALSE(sdp_parse(""));
    EXPECT_FALSE(sdp_parse("v=0\n"));
}

TEST(sdp, what_is_missing_reads_as_empty) {
    const sdp_message sdp = sdp_parse(
        "v=0\no=- 1 1 IN IP4 h\ns=-\nt=0 0\nm=AUDIO 65536 RTP/AVP 128 -1 8x 8 8\na=rtpmap\na=rtpmap:x y\n");
    ASSERT_TRUE(sdp);
    const sdp_media_t& line = *sdp_media_lines(*sdp, "audio").at(0);
    EXPECT_EQ(sdp_media_address(*sdp, line), "");
    EXPECT_EQ(sdp_key_type(*sdp), "");
    EXPECT_FALSE(sdp_media_port(line));
    EXPECT_THAT(sdp_payload_numbers(line), testing::ElementsAre(8));
    EXPECT_THAT(sdp_rtpmaps(line), testing::IsEmpty());
}

TEST(sdp, a_message_has_none_a_good_one_or_a_bad_one) {
    // Gives whether an SDP was found and whether it was malformed. An empty body and one of
    // another type count as none rather than as bad.
    const auto outcome = [](const std::string& type, const std::string& body) {
        const sdp_body found = get_sdp(*osip_message_parse(
            "INVITE sip:a@h SIP/2.0\r\nVia: SIP/2.0/UDP h\r\nFrom: <sip:b@h>\r\nTo: <sip:a@h>\r\nCall-ID: "
            "1\r\n"
            "CSeq: 1 INVITE\r\nContent-Type: " +
            type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
        return std::pair(found.sdp != nullptr, found.malformed);
    };
    EXPECT_EQ(outcome("Application/SDP", session_lines), std::pair(true, false));
    EXPECT_EQ(outcome("application/sdp", "nonsense"), std::pair(false, true));
    EXPECT_EQ(outcome("application/sdp", ""), std::pair(false, false));
    EXPECT_EQ(outcome("text/plain", session_lines), std::pair(false, false));
}

TEST(offer_answer, codecs_match_by_encoding_and_without_one_by_number) {
    // An rtpmap decides by its encoding, whatever the number: 0 with PCMA finds nothing, though 0
    // is PCMU here. Case, a missing rate and a channel count of 1 don't matter, but a different
    // rate does. An rtpmap without an encoding matches nothing; only without any rtpmap does the
    // number count, so 18 is found and 8 is not.
    const std::tuple<int, std::optional<std::string_view>, std::string_view> cases[] = {
        {4, "4 G7231/8000", "G723/8000"},
        {97, "97 G729ab/8000", "G729/8000"},
        {0, "0 pcmu", "PCMU/8000"},
        {96, "96 PCMU/8000/1", "PCMU/8000"},
        {0, "0 PCMA/8000", ""},
        {0, "0", ""},
        {0, "0 ", ""},
        {101, "101 telephone-event/48000", ""},
        {18, std::nullopt, "G729/8000"},
        {8, std::nullopt, ""},
    };
    for (const auto& [payload, rtpmap, expected] : cases) {
        const audio_codec* codec = osip_rfc3264_find_audio(codecs, payload, rtpmap);
        EXPECT_EQ(codec ? codec->encoding : "", expected) << payload << " " << rtpmap.value_or("");
    }
}

TEST(offer_answer, common_payloads_keep_the_order_and_the_numbers_of_the_offer) {
    // 8 drops out as no codec of ours. 96 and 97 keep the offer's numbers instead of our 101 and
    // 18, G729a is answered as G729, and 0 gains an rtpmap that the offer left out.
    EXPECT_EQ(
        answer_to(
            "m=audio 5004 RTP/AVP 96 8 97 0\na=rtpmap:97 G729a/8000\na=rtpmap:96 telephone-event/8000\n"),
        "m=audio 0 RTP/AVP 96 97 0\n"
        "a=rtpmap:96 telephone-event/8000\na=rtpmap:97 G729/8000\na=rtpmap:0 PCMU/8000\n");
}

TEST(offer_answer, every_line_is_answered_and_one_is_accepted) {
    // The line with 18 is accepted, as its rtpmap shows: the first that is audio, plain RTP/AVP
    // and has a common codec. The last would match too but comes after it. A refused line keeps
    // its place and its first payload, so "0 31" shrinks to "0".
    EXPECT_EQ(answer_to("m=video 5000 RTP/AVP 0 31\nm=audio 5002 RTP/SAVP 0\nm=audio 5004 RTP/AVP 8\n"
                        "m=audio 5006 RTP/AVP 18\nm=audio 5008 RTP/AVP 0\n"),
              "m=video 0 RTP/AVP 0\nm=audio 0 RTP/SAVP 0\nm=audio 0 RTP/AVP 8\n"
              "m=audio 0 RTP/AVP 18\na=rtpmap:18 G729/8000\nm=audio 0 RTP/AVP 0\n");
}

TEST(offer_answer, the_direction_is_mirrored) {
    const std::string stream = "m=audio 5004 RTP/AVP 0\n";
    // A direction at session level holds for a stream that has none of its own. In the last case
    // the stream's sendrecv overrides it, and is answered without a direction line.
    const std::pair<std::string, std::string> cases[] = {
        {stream + "a=sendonly\n", "a=recvonly\n"},      {stream + "a=recvonly\n", "a=sendonly\n"},
        {stream + "a=inactive\n", "a=inactive\n"},      {"a=sendonly\n" + stream, "a=recvonly\n"},
        {"a=sendonly\n" + stream + "a=sendrecv\n", ""},
    };
    for (const auto& [offered, answered] : cases)
        EXPECT_EQ(answer_to(offered), "m=audio 0 RTP/AVP 0\na=rtpmap:0 PCMU/8000\n" + answered) << offered;
}

} // namespace
} // namespace quorin
