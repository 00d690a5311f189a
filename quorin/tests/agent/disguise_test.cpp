#include <random>

#include "fixture/agent_rig.h"
#include "net/cipher_frames.h"
#include "net/ciphers.h"
#include "platform/text.h"

// The ciphers have their own tests. Here they play the far side.
namespace quorin {
namespace {

using namespace std::string_literals;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

struct cipher {
    std::string (*wrap)(std::string_view);
    std::string (*unwrap)(std::string); // in place, in its own copy
};

std::string under_rc4(std::string data) { return rc4_crypt("key", data), data; }
std::string under_wh482(std::string data) { return convert(parity_exchange_16_ops, data, 36), data; }
std::optional<std::string_view> password_of(std::string_view id) { return id == "100" ? "secret" : "wrong"; }

constexpr cipher rc4{[](std::string_view data) { return under_rc4(std::string(data)); }, under_rc4};
constexpr cipher wh482{[](std::string_view data) { return under_wh482(std::string(data)); }, under_wh482};
constexpr cipher fast{[](std::string_view data) { return fast_frame(data); },
                      [](std::string data) { return std::string(fast_unframe(data).value()); }};
constexpr cipher olm{[](std::string_view data) { return olm_encrypt(data); },
                     [](std::string data) { return std::string(olm_decrypt(data).value()); }};
constexpr cipher vos{
    [](std::string_view data) {
        return vos_crypt_encrypt({"100", "secret"}, data);
    },
    [](std::string data) { return std::string(vos_crypt_decrypt(data, password_of).value()); }};

struct cipher_case {
    const char* name;
    texts options;
    cipher outgoing;
    cipher incoming;
    bool takes_plain_text;
    size_t keepalive_size;
};

struct ciphered : agent_test, testing::WithParamInterface<cipher_case> {
    ciphered() {
        texts options{"--rc4-key", "key", "--wh482-crypt-type", "3", "--wh482-crypt-dep", "36"};
        options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
        start(options);
    }

    sip_text last_sent() const { return {GetParam().outgoing.unwrap(other_datagrams.back().text)}; }
    bool registered() { return first_account().state == ALIAS_REGISTERED; }
};

TEST_P(ciphered, the_agent_registers_whatever_came_before_the_answer) {
    const sip_text request = last_sent();
    EXPECT_THAT(request.text, StartsWith("REGISTER sip:127.0.0.1:5070 SIP/2.0\r\n"));
    const std::string frame = GetParam().incoming.wrap(make_response(request, 200));

    std::minstd_rand random;
    for (size_t size = 0; size < 48; ++size)
        send(frame.substr(0, size));
    for (const size_t size : {1, 7, 8, 12, 500, 65'504, 65'507}) {
        std::string noise(size, ' ');
        std::generate(noise.begin(), noise.end(), random);
        send(noise);
        send((frame.substr(0, 16) + noise).substr(0, size));
    }
    EXPECT_FALSE(registered());

    send(frame);
    EXPECT_TRUE(registered());
    pass(10s);
    EXPECT_EQ(other_datagrams.back().text.size(), GetParam().keepalive_size);
}

TEST_P(ciphered, only_the_framed_ciphers_pass_plain_text_on) {
    send(make_response(last_sent(), 200));
    EXPECT_EQ(registered(), GetParam().takes_plain_text);
}

INSTANTIATE_TEST_SUITE_P(
    , ciphered,
    testing::Values(cipher_case{"fast", {"--fast-crypt"}, fast, fast, false, 8},
                    cipher_case{"rc4", {"--rc4-crypt"}, rc4, rc4, false, 3},
                    cipher_case{"wh482", {"--wh482-crypt"}, wh482, wh482, false, 3},
                    cipher_case{"vos", {"--vos-crypt"}, vos, vos, true, 3},
                    cipher_case{"olm", {"--olm-crypt"}, olm, olm, true, 7},
                    cipher_case{"rc4_and_vos", {"--rc4-crypt", "--vos-crypt"}, rc4, vos, true, 3},
                    cipher_case{
                        "all",
                        {"--fast-crypt", "--rc4-crypt", "--wh482-crypt", "--vos-crypt", "--olm-crypt"},
                        fast,
                        wh482,
                        false,
                        8}),
    [](const auto& each) { return each.param.name; });

using fast_key_setting = agent_test;

TEST_F(fast_key_setting, replaces_the_built_in_key) {
    set_keys({"SIP_FAST_CRYPT_KEY=000102030405060708090a0b0c0d0e0f"});
    start({"--fast-crypt", "-x", "127.0.0.1"}); // waiting for STUN, it sends the server only the keepalive
    pass(10s);
    EXPECT_EQ(other_datagrams.at(0).text, "\xc2\x7a\xea\x6a\x05\x6d\x16\xa7");
}

TEST_F(fast_key_setting, one_that_is_no_key_stops_the_start_and_is_not_shown) {
    setenv("SIP_FAST_CRYPT_KEY", "0001020304050607", 1);
    setenv("SIP_GROUP_NUM", "1", 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(launch({"--envcfg", "--p2p", "--fast-crypt"}));
    EXPECT_THAT(
        testing::internal::GetCapturedStderr(),
        AllOf(HasSubstr("SIP_FAST_CRYPT_KEY must be 32 hexadecimal digits"), Not(HasSubstr("00010203"))));
}

} // namespace
} // namespace quorin
