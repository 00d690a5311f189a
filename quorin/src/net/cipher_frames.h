// How the fast, VOS2000 and OLM ciphers wrap a datagram. What takes a frame apart does so in place and gives
// the datagram inside it; for anything that is no such frame it gives nothing and changes nothing.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorin {

// One to eight blanks, the datagram and a NUL, enciphered as whole blocks.
std::string fast_frame(std::string_view datagram);
std::optional<std::string_view> fast_unframe(std::span<char> frame);

// VOS2000: a header and an account's identifier in the clear, then the datagram under RC4 with that account's
// password.

constexpr size_t vos_max_id_length = 127;

struct vos_crypt {
    std::string_view id; // of at most vos_max_id_length characters
    std::string_view password;
};

using vos_password_lookup = std::function<std::optional<std::string_view>(std::string_view id)>;

std::string vos_crypt_encrypt(const vos_crypt& account, std::string_view datagram);
std::optional<std::string_view> vos_crypt_decrypt(std::span<char> frame,
                                                  const vos_password_lookup& password_of);

// OLM: a row number and a factor in the clear, then the frame's size and the datagram, XORed with the factor
// and with that row of a table that both ends must hold.

// The row and the factor change with each second. An empty datagram stays empty.
std::string olm_encrypt(std::string_view datagram);
std::optional<std::string_view> olm_decrypt(std::span<char> frame);

// Whether the frame holds a datagram and its size field is right.
bool check_packet(std::string_view frame);

} // namespace quorin
