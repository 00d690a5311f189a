#include <gmock/gmock.h>

#include <set>

#include "hex.h"
#include "net/bytes.h"
#include "net/stun_tools.h"
#include "support/child.h"
#include "support/fake_clock.h"
#include "support/network.h"

namespace quorin {
namespace {

using testing::ElementsAre;
using testing::MatchesRegex;

std::string response_with(const std::string& attributes) {
    std::string message = hex("0101");
    put_u16(message, attributes.size());
    return message + "0123456789abcdef" + attributes;
}

const std::string every_attribute = response_with(
    hex("0001 0008 0001 9c40 c0000207  0002 0008 0001 0002 0a000002  0003 0004 00000006"
        "0004 0008 0001 0004 0a000004  0005 0008 0001 0005 0a000005  0006 0004 75736572  0007 0004 70617373"
        "0009 0008 0000 0414 6f6f7073  000a 0004 0020 0021  000b 0008 0001 000b 0a00000b  0008 0014") +
    "HMAC not implemented");

TEST(stun, a_binding_request_has_28_bytes_and_an_id_that_the_clock_does_not_give_away) {
    const support::fake_clock clock;
    std::set<std::string> words;
    for (int i = 0; i < 2; ++i) {
        const std::string request = stunEncodeMessage(stunBuildReqSimple("", false, false, 0), "", true);
        EXPECT_EQ(request.substr(0, 4) + request.substr(20), hex("0001 0008 0003 0004 00000000"));
        for (size_t offset = 4; offset < 20; offset += 4)
            words.insert(request.substr(offset, 4));
    }
    EXPECT_EQ(words.size(), 8U);

    const std::string request = stunEncodeMessage(stunBuildReqSimple("alice", true, false, 0x141), "", false);
    EXPECT_EQ(request[4], 'A');
    EXPECT_EQ(request.substr(20), hex("0003 0004 00000002 0006 0008 616c696365000000"));
}

TEST(stun, reads_and_writes_every_attribute_without_showing_a_password) {
    testing::internal::CaptureStdout();
    const stun_message message = stunParseMessage(every_attribute, true).value();
    EXPECT_EQ(stunEncodeMessage(message, "pass", true), every_attribute);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), Not(testing::HasSubstr("pass")));

    EXPECT_EQ(message.header.type, stun_binding_response);
    EXPECT_EQ(message.mapped_address, (stun_address{40000, 0xc0000207}));
    EXPECT_EQ(message.response_address->port, 2);
    EXPECT_EQ(message.source_address->port, 4);
    EXPECT_EQ(message.changed_address->port, 5);
    EXPECT_EQ(message.username, "user");
    EXPECT_EQ(message.error_code->number, 20);
    EXPECT_EQ(message.error_code->reason, "oops");
    EXPECT_THAT(*message.unknown_attributes, ElementsAre(0x20, 0x21));
}

TEST(stun, rejects_what_is_malformed) {
    const auto filled = [](const char* head, size_t size) {
        return response_with(hex(head) + std::string(size, 'x'));
    };
    EXPECT_TRUE(stunParseMessage(filled("8022 0003", 3), false));
    EXPECT_TRUE(stunParseMessage(filled("0009 0107", 263), false));

    for (const std::string& datagram :
         {response_with("").substr(0, 19), response_with("") + "x", filled("7fff 0004", 4),
          filled("8022 0005", 4), filled("8022 00", 0), filled("0001 0008 0002", 6),
          filled("0001 0008 0000", 6), filled("0001 000c 0001", 10), filled("0001 0000", 0),
          filled("0003 0008", 8), filled("0006 0100", 256), filled("0007 0003", 3), filled("0008 0010", 16),
          filled("0009 0002", 2), filled("0009 0108", 264), filled("000a 0002", 2), filled("000a 0014", 20)})
        EXPECT_FALSE(stunParseMessage(datagram, false)) << testing::PrintToString(datagram);

    for_each_mangled(every_attribute, [](std::span<char> data) {
        if (const auto message = stunParseMessage({data.data(), data.size()}, false)) {
            EXPECT_EQ(message->header.length + 20U, data.size());
        }
    });
}

TEST(stun_tools, make_credentials_that_a_request_can_carry) {
    const support::fake_clock clock;
    const std::string digits = "484d4143206e6f7420696d706c656d656e746564";
    const stun_credentials made = stunGetUserNameAndPassword({5060, 0xc0000207});
    EXPECT_THAT(made.username, MatchesRegex("c0000207:[0-9a-f]{8}:6553f100:" + digits));
    EXPECT_EQ(made.password, digits);
    EXPECT_TRUE(stunParseMessage(
        stunEncodeMessage(stunBuildReqSimple(made.username, false, true, 0), made.password, false), false));
}

TEST(stun_tools, parse_server_names_and_list_the_interfaces) {
    const support::private_network network;
    const std::tuple<const char*, bool, stun_address> cases[] = {
        {"192.0.2.1", true, {3478, 0xc0000201}},       {"192.0.2.1:1024", true, {1024, 0xc0000201}},
        {"192.0.2.1:4000x", true, {3478, 0xc0000201}}, {"192.0.2.1:1023", false, {0xFFFF, 0}},
        {"192.0.2.1:65535", false, {0xFFFF, 0}},       {"nowhere.invalid", false, {0xFFFF, 0x7f000001}},
    };
    for (const auto& [text, parses, expected] : cases) {
        stun_address address;
        EXPECT_EQ(stunParseServerName(text, address), parses) << text;
        EXPECT_EQ(address, expected) << text;
    }

    for (const char* address : {"192.0.2.1/32", "192.0.2.2/32"})
        ASSERT_EQ(support::child({"ip", "address", "add", address, "dev", "lo", "label",
                                  "lo:" + std::string(address, 9)})
                      .wait(),
                  0);
    EXPECT_THAT(stunFindLocalInterfaces(8), ElementsAre(0xc0000201, 0xc0000202));
    EXPECT_THAT(stunFindLocalInterfaces(1), ElementsAre(0xc0000201));
}

} // namespace
} // namespace quorin
