#include "sip/disguise.h"

#include "core/options.h"
#include "net/cipher_frames.h"
#include "net/ciphers.h"
#include "platform/text.h"
#include "stack/message.h"

namespace quorin {
namespace {

constexpr size_t max_plain_size_under_fast_cipher = 2;

// Our own user in the message; empty when there is none, as in what is not SIP.
std::string get_vos_id_by_msg(std::string_view datagram) {
    const sip_message message = osip_message_parse2(datagram);
    if (!message)
        return {};
    return platform::cut(user_of(is_request(*message) ? message->from : message->to), vos_max_id_length);
}

std::optional<std::string_view> get_vos_passwd_by_id(const phone& ph, std::string_view id) {
    if (const alias* account = phone_search_alias_by_user(ph, id))
        return get_contact_by_dial_digits(*account, id).password;
    LOG("\t\tno group matched!\n");
    return std::nullopt;
}

void vos_encrypt(const phone& ph, std::string& datagram) {
    const std::string id = get_vos_id_by_msg(datagram);
    if (const auto password = id.empty() ? std::nullopt : get_vos_passwd_by_id(ph, id))
        datagram = vos_crypt_encrypt({id, *password}, datagram);
    else
        LOG_FAILED();
}

std::optional<std::string_view> vos_decrypt(const phone& ph, std::span<char> frame) {
    const auto datagram =
        vos_crypt_decrypt(frame, [&](std::string_view id) { return get_vos_passwd_by_id(ph, id); });
    if (!datagram)
        LOG_FAILED();
    return datagram;
}

std::optional<std::string_view> open_fast_frame(std::span<char> frame) {
    const auto datagram = fast_unframe(frame);
    if (!datagram)
        LOG("\n\tfast_decrypt() error: len=%d\n", static_cast<int>(frame.size()));
    return datagram;
}

} // namespace

void transport_encipher(const phone& ph, std::string& datagram) {
    if (gi_fast_crypt && datagram.size() > max_plain_size_under_fast_cipher)
        datagram = fast_frame(datagram);
    else if (gi_rc4_crypt)
        rc4_crypt(gs_rc4_key, datagram);
    else if (gi_wh482_crypt)
        wh482_crypt(datagram);
    else if (gi_vos_crypt)
        vos_encrypt(ph, datagram);
    else if (gi_olm_crypt)
        datagram = olm_encrypt(datagram);
}

std::optional<std::string_view> transport_decipher(const phone& ph, std::span<char> received) {
    const std::string_view whole(received.data(), received.size());
    if (gi_wh482_crypt)
        wh482_crypt(received);
    else if (gi_vos_crypt)
        return vos_decrypt(ph, received).value_or(whole);
    else if (gi_olm_crypt)
        return olm_decrypt(received).value_or(whole);
    else if (gi_rc4_crypt)
        rc4_crypt(gs_rc4_key, received);
    else if (gi_fast_crypt && received.size() >= fast_block_size)
        return open_fast_frame(received);
    return whole;
}

} // namespace quorin
