#include <gmock/gmock.h>

#include "core/options.h"
#include "hex.h"
#include "net/cipher_frames.h"
#include "net/ciphers.h"
#include "support/fake_clock.h"

// The literal bytes come from published vectors or were worked out with a script of their own.
namespace quorin {
namespace {

using namespace std::literals;

std::optional<std::string_view> password_of(std::string_view id) {
    return id == "8001" ? std::optional("secret"sv) : std::nullopt;
}

const std::string vos_frame = hex("4b53 0000 0001 000e 00 04") + "8001" + hex("bf739555d1f093f4");
const std::string olm_frame = hex("9966 996b 75322e4af22de498272453537442fb50692b2a2c8f4d87");

TEST(fast_cipher, is_xtea) {
    const fast_key key = {0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f};
    EXPECT_EQ(encipher_new({0x41424344, 0x45464748}, key, 32), (fast_block{0x497df3d0, 0x72612cb5}));

    std::string not_whole_blocks = "twelve bytes";
    EXPECT_FALSE(fast_encrypt(not_whole_blocks));
    EXPECT_FALSE(fast_unframe(not_whole_blocks));
    EXPECT_EQ(not_whole_blocks, "twelve bytes");
}

TEST(fast_cipher, pads_in_front_and_ends_with_a_nul) {
    for (auto [datagram, frame] : {std::pair{"\r\n\0"s, hex("9ea2049f736286b8")},
                                   std::pair{"OPTIONS"s, hex("4b05cc9f0c93d407 23ea25d51c544ea3")}}) {
        EXPECT_EQ(fast_frame(datagram), frame);
        EXPECT_EQ(fast_unframe(frame), datagram);
    }
    std::string only_blanks = hex("4b05cc9f0c93d407");
    EXPECT_EQ(fast_unframe(only_blanks), "");
}

TEST(fast_cipher, takes_a_key_of_32_hexadecimal_digits) {
    EXPECT_EQ(parse_fast_key("7c21e5d319b4a06f5E8D327A2F6C91B8"), fast_crypt_key);
    for (const char* text : {"", "7c21e5d319b4a06f5e8d327a2f6c91b", "7c21e5d319b4a06f5e8d327a2f6c91b80",
                             "0x21e5d319b4a06f5e8d327a2f6c91b8", "7c21e5d3-9b4a06f5e8d327a2f6c91b8",
                             "7c21e5d319b4a06f5e8d327a2f6c91bg"})
        EXPECT_FALSE(parse_fast_key(text)) << text;

    set_crypto_key(parse_fast_key("000102030405060708090a0b0c0d0e0f").value());
    set_crypto_key(fast_block{1, 2});
    EXPECT_EQ(fast_frame("\r\n\0"s), hex("c27aea6a056d16a7"));
}

TEST(rc4, gives_the_key_streams_of_rfc_6229) {
    rc4_state state = rc4_setup(hex("0102030405"));
    std::string start(4096, '\0');
    std::string later(16, '\0');
    rc4_crypt(state, start);
    rc4_crypt(state, later);
    EXPECT_EQ(start.substr(0, 16), hex("b2396305f03dc027 ccc3524a0a1118a8"));
    EXPECT_EQ(later, hex("ff25b58995996707 e51fbdf08b34d875"));

    for (const auto& [key, stream] :
         {std::pair{"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7"},
          std::pair{"00", "de188941a3375d3a"}, std::pair{"", "de188941a3375d3a"}}) {
        std::string zeros(8, '\0');
        rc4_crypt(hex(key), zeros);
        EXPECT_EQ(zeros, hex(stream)) << key;
    }
}

TEST(wh482, shuffles_whole_pairs_of_units_within_its_depth) {
    const struct {
        int type;
        int depth;
        const char* expected;
    } cases[] = {
        {1, 40, "ghefcdabijk"}, {0, 40, "ghefcdabijk"}, {7, 7, "cdabefghijk"},  {2, 40, "jihgfedcbak"},
        {2, 7, "fedcbaghijk"},  {3, 40, "cdabghefijk"}, {4, 40, "badcfehgjik"}, {1, 3, "abcdefghijk"},
        {4, 1, "abcdefghijk"},  {2, -1, "abcdefghijk"},
    };
    gi_wh482_crypt = true;
    for (const auto& each : cases) {
        gi_wh482_crypt_t = each.type;
        gi_wh482_crypt_l = each.depth;
        std::string data = "abcdefghijk";
        wh482_crypt(data);
        EXPECT_EQ(data, each.expected) << each.type << ' ' << each.depth;
        wh482_crypt(data);
        EXPECT_EQ(data, "abcdefghijk");
        wh482_crypt({});
    }
}

TEST(vos2000, frames_a_datagram_under_the_accounts_password) {
    std::string frame = vos_crypt_encrypt({"8001", "secret"}, "REGISTER");
    EXPECT_EQ(frame, vos_frame);
    EXPECT_EQ(vos_crypt_decrypt(frame, password_of), "REGISTER");

    for (const char* text : {"4b54 0000 0001 0007 00 04 38303031 bf", "4b53 0000 0001 0006 00 04 38303031 bf",
                             "4b53 0000 0001 0007 00 06 38303031 bf", "4b53 0000 0001 0007 00 04 38303032 bf",
                             "4b53 0000 0001 0000", "4b53 0000 0001 0002 00 00"}) {
        frame = hex(text);
        EXPECT_FALSE(vos_crypt_decrypt(frame, password_of)) << text;
        EXPECT_EQ(frame, hex(text));
    }
}

TEST(olm, keeps_its_row_and_factor_for_a_second_and_leaves_the_c_librarys_generator_alone) {
    support::fake_clock clock;
    srandom(7);
    const long next = random();
    srandom(7);

    EXPECT_EQ(olm_encrypt("OPTIONS sip:a@b SIP/2.0"), olm_frame);
    clock.advance(900ms);
    EXPECT_EQ(olm_encrypt("x").substr(0, 2), olm_frame.substr(0, 2));
    clock.advance(100ms);
    EXPECT_NE(olm_encrypt("x").substr(0, 2), olm_frame.substr(0, 2));
    EXPECT_EQ(olm_encrypt(""), "");
    EXPECT_EQ(random(), next);
}

TEST(olm, takes_a_frame_only_when_its_size_field_is_right) {
    std::string frame = hex("ff81 d121 a5");
    EXPECT_EQ(olm_decrypt(frame), "x");
    for (const char* text : {"ff81 d122 a5", "0102 4dca", ""}) {
        frame = hex(text);
        EXPECT_FALSE(olm_decrypt(frame)) << text;
        EXPECT_EQ(frame, hex(text));
    }
}

TEST(cipher_frames, a_mangled_frame_is_opened_within_its_bounds_or_left_as_it_was) {
    const auto check = [](const std::string& frame, auto open) {
        for_each_mangled(frame, [&](std::span<char> data) {
            const std::vector<char> received(data.begin(), data.end());
            if (const auto inside = open(data))
                EXPECT_TRUE(inside->data() >= data.data() &&
                            inside->data() + inside->size() <= data.data() + data.size());
            else
                EXPECT_TRUE(std::equal(data.begin(), data.end(), received.begin()));
        });
    };
    check(fast_frame("OPTIONS sip:a@b SIP/2.0"), fast_unframe);
    check(vos_frame, [](std::span<char> data) { return vos_crypt_decrypt(data, password_of); });
    check(olm_frame, olm_decrypt);
}

} // namespace
} // namespace quorin
