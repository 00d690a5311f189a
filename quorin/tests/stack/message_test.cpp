/*
 * Checks how SIP messages are parsed, searched, changed and written back. Most tests build their
 * input from one valid message head, either by replacing a piece of it or by adding headers and a
 * body, then parse it and compare what the accessors or the written text give. A refused message
 * shows as a null result, while a bad body merely goes missing from a message that still parses.
 */
#include "stack/message.h"

#include <gmock/gmock.h>

#include "platform/text.h"

namespace quorin {
namespace {

using namespace std::string_literals;
using platform::replace_all;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

// Stops short of the empty line that ends the headers, so each test can add its own headers and
// must then close them. Several tests replace exact pieces of this text, so a change here may
// leave a replacement with nothing to match.
const std::string head =
    "INFO sip:b@h SIP/2.0\r\nVia: SIP/2.0/UDP h;branch=z9hG4bK1\r\nFrom: <sip:a@h>;tag=1\r\n"
    "To: <sip:b@h>;tag=2\r\nCall-ID: c@h\r\nCSeq: 7 INFO\r\n";

TEST(message, one_that_a_handler_could_trip_over_is_refused) {
    // The undamaged head must parse, or the refusals below would prove nothing about the damage.
    ASSERT_TRUE(osip_message_parse(head + "\r\n"));
    // Each pair spoils one thing: a header goes missing under the name X, CSeq loses its method, a
    // tag or the branch its value, the request line its URI. The last two make it a response with
    // a status outside SIP's 100 to 699.
    const std::pair<const char*, const char*> damages[] = {
        {"Via:", "X:"},
        {"From:", "X:"},
        {"To:", "X:"},
        {"Call-ID:", "X:"},
        {"CSeq:", "X:"},
        {"7 INFO", "7"},
        {"tag=1", "tag"},
        {"tag=2", "TAG="},
        {"=z9hG4bK1", ""},
        {"<sip:a@h>", "*"},
        {"sip:b@h SIP", "SIP"},
        {"INFO sip:b@h SIP/2.0", "SIP/2.0 0 Zero"},
        {"INFO sip:b@h SIP/2.0", "SIP/2.0 700 High"},
    };
    for (const auto& [from, to] : damages)
        EXPECT_FALSE(osip_message_parse(replace_all(head, from, to) + "\r\n")) << from << " as " << to;
}

TEST(message, lists_are_weighed_and_endless_ones_are_refused) {
    const std::pair<const char*, const char*> lists[] = {
        {"a:b", "\r\na:b"}, {"Allow: A", ",A"}, {"Route: <sip:h>", ";a"}, {"Route: sip:h?a=b", "&a=b"}};
    for (const auto& [first, item] : lists) {
        const auto with = [&, start = head + first, next = item](size_t count) {
            // One dot per item, each then replaced by the item: a count of 3 with ",A" gives
            // "Allow: A,A,A,A".
            return start + replace_all(std::string(count, '.'), ".", next) + "\r\n\r\n";
        };
        EXPECT_TRUE(osip_message_parse(with(1000))) << first;
        // The parsed form weighs over ten times its text, so a limit on the text's length alone
        // would say little about the memory needed.
        EXPECT_GT(parsed_size(with(1000)), 10 * with(1000).size()) << first;
        // With ",A" this is a text of only some 10,000 bytes, refused for its 5,000 items.
        EXPECT_FALSE(osip_message_parse(with(5000))) << first;
    }
}

TEST(message, a_bad_body_is_left_out) {
    const std::string plain = "c: text/plain\r\n";
    const std::string mixed = "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
    // Each case gives what follows the head and the body expected, where {} means none. A length
    // shorter than the body cuts it, so 1 leaves "x" of "xy", while one that is too long or
    // negative loses it. Of several parts the first counts, and the line end before a boundary
    // belongs to the boundary, so "one" keeps one of its two. An unclosed part, a hundred parts or
    // a missing boundary parameter give no body.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {plain + "l: 1\r\n\r\nxy", "x"},
        {plain + "\r\nxy", "xy"},
        {"Content-Type:\n text/plain\n\nxy", "xy"},
        {plain + "Content-Length: 3\r\n\r\nxy", {}},
        {plain + "Content-Length: -1\r\n\r\nxy", {}},
        {plain + "Content-Length: 4\r\n\r\n\x05\x07\0\xa0"s, {}},
        {"Content-Length: 2\r\n\r\nxy", {}},
        {mixed + "--b\r\n" + plain + "Content-Type: a/b\r\n\r\none\r\n\r\n--b\r\n\r\ntwo\r\n--b--\r\n",
         "one\r\n"},
        {mixed + "--b\r\n\r\nunfinished", {}},
        {mixed + replace_all(std::string(100, '.'), ".", "--b\r\n\r\nx\r\n") + "--b--", {}},
        {"Content-Type: multipart/mixed\r\n\r\n--b\r\n\r\nx\r\n--b--", {}},
    };
    for (const auto& [rest, body] : cases) {
        const sip_message message = osip_message_parse(head + rest);
        // The message itself must parse in each case, whatever becomes of its body.
        ASSERT_TRUE(message) << rest;
        EXPECT_EQ(body_of(*message), body) << rest;
    }
}

TEST(message, headers_are_found_however_they_are_written) {
    // Mixes the short form r, capitals, a list in one header and a header without a value.
    const sip_message message = osip_message_parse(
        head +
        "r: <sip:c@h>\r\nEVENT: refer\r\nAlert-Info: 3\r\nAccept: application/sdp, application/dtmf-relay\r\n"
        "Subject:\r\n\r\n");
    ASSERT_TRUE(message);
    EXPECT_EQ(find_header(*message, "Refer-To"), "<sip:c@h>");
    EXPECT_EQ(find_header(*message, "event"), "refer");
    // A header that is there but empty reads as "", which differs from the nullopt of one that is
    // absent.
    EXPECT_EQ(find_header(*message, "subject"), "");
    EXPECT_EQ(find_header(*message, "expires"), std::nullopt);
    EXPECT_EQ(alert_info_of(*message), "<3>");
    EXPECT_THAT(accepts_of(*message), ElementsAre("application/sdp", "application/dtmf-relay"));
    EXPECT_EQ(call_id_of(*message), "c@h");
}

TEST(message, a_display_name_reads_as_its_sender_wrote_it) {
    // In the second case the last backslash is itself escaped, so the quote after it closes the
    // name. A name without quotes is taken as it stands, and a missing one reads as empty.
    const struct {
        const char* address;
        const char* name;
    } cases[] = {
        {R"("Ann \"Bo\" Lee" <sip:a@h>)", R"(Ann "Bo" Lee)"},
        {R"("a \\ b\\" <sip:a@h>)", R"(a \ b\)"},
        {"Ann Lee <sip:a@h>", "Ann Lee"},
        {"<sip:a@h>", ""},
    };
    for (const auto& [address, name] : cases) {
        const sip_message message = osip_message_parse(replace_all(head, "<sip:a@h>", address) + "\r\n");
        ASSERT_TRUE(message) << address;
        EXPECT_EQ(unquoted_display_name(message->from), name) << address;
    }
}

TEST(message, lines_may_end_in_cr_lf_or_both_and_go_on_in_the_next) {
    for (const char* end : {"\r\n", "\n", "\r"}) {
        // A line that starts with a tab or blanks continues the one before, and the break with its
        // indent shrinks to one blank. The last two ends close the Event line and then the
        // headers.
        const std::string text = replace_all(head, "\r\n", end) + "Subject: one" + end + "\t two" + end +
                                 "  three" + end + "Event: refer" + end + end;
        const sip_message message = osip_message_parse(text);
        ASSERT_TRUE(message) << testing::PrintToString(end);
        EXPECT_EQ(find_header(*message, "subject"), "one two three");
        EXPECT_EQ(find_header(*message, "event"), "refer");
        EXPECT_EQ(cseq_number(*message), 7);
    }
}

TEST(message, a_sipfrag_needs_no_line_end) {
    for (const char* body : {"SIP/2.0 200 OK", "SIP/2.0 200 OK\n", "SIP/2.0 200 OK\r\nServer: x\r\n\r\n"})
        EXPECT_EQ(sipfrag_status(body), 200) << body;
    // 0 stands for no status: an empty text, a number without the version before it, and a request
    // line.
    for (const char* body : {"", "200", "INVITE sip:a@h SIP/2.0\r\n"})
        EXPECT_EQ(sipfrag_status(body), 0) << body;
}

TEST(message, the_text_follows_every_change_and_can_do_without_routes) {
    const sip_message message =
        osip_message_parse(head + "Route: <sip:r1>, <sip:r2>\r\nRecord-Route: <sip:r3>\r\n\r\n");
    const std::string bare = osip_message_to_str_route(*message, true);
    // The leading line end matters, since "Route: " alone would also be found inside
    // "Record-Route: ".
    EXPECT_THAT(bare, Not(HasSubstr("\nRoute: ")));
    EXPECT_THAT(bare, HasSubstr("\nRecord-Route: <sip:r3>"));

    const sip_message copy = clone(*message);
    set_tag(*copy->to, "3");
    // The CR and the LF each become a blank, hence the two blanks expected below. Written as they
    // are, they would start a header of their own.
    add_header(*copy, "Subject", "a\r\nEvil: 1");
    const std::string text = osip_message_to_str(*copy);
    for (const char* part : {"\nRoute: <sip:r2>", "\nTo: <sip:b@h>;tag=3\r", "\nSubject: a  Evil: 1\r"})
        EXPECT_THAT(text, HasSubstr(part));
}

TEST(message, a_binary_body_is_written_whole_every_time) {
    const sip_message message = osip_message_parse(head + "\r\n");
    EXPECT_EQ(osip_message_to_str2(*message), "");
    // The s suffix keeps all four bytes; as a plain C string this would end at its leading null.
    const std::string event = "\0\x87\x01\x40"s;
    set_body(*message, "audio/telephone-event", event);
    // The first text is thrown away so that the second shows whether writing has used up or
    // changed the body.
    osip_message_to_str2(*message);
    const std::string text = osip_message_to_str2(*message);
    EXPECT_THAT(text, EndsWith("Content-Length:     4\r\n\r\n" + event));
    EXPECT_EQ(body_of(*osip_message_parse2(text)), event);
}

TEST(message, a_pound_is_escaped_in_uris_unless_the_setting_says_otherwise) {
    // The pound goes into the request line and into To, as both hold "sip:b@", while the tag comes
    // with its pound already escaped.
    const sip_message message = osip_message_parse(
        replace_all(replace_all(head, "sip:b@", "sip:*99#@"), "tag=2", "tag=%23") + "\r\n");
    EXPECT_THAT(osip_message_to_str(*message), HasSubstr("INFO sip:*99%23@h "));

    // Takes no message, yet the one parsed before is written differently afterwards.
    set_osip_pound_as_alphanum(true);
    EXPECT_THAT(osip_message_to_str(*message), HasSubstr("INFO sip:*99#@h "));
    // Only the user part changes; the escaped pound in the tag stays as it came.
    EXPECT_THAT(osip_message_to_str(*message), HasSubstr("To: <sip:*99#@h>;tag=%23\r"));
    EXPECT_EQ(uri_escape_user("*99# \xff"), "*99#%20%FF");
}

} // namespace
} // namespace quorin
