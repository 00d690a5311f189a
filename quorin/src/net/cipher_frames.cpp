#include "net/cipher_frames.h"

#include <cassert>

#include "core/log.h"
#include "net/bytes.h"
#include "net/ciphers.h"
#include "platform/clock.h"

namespace quorin {
namespace {

constexpr uint16_t vos_protocol_id = 0x4B53;
constexpr uint16_t vos_algorithm_rc4 = 1;
constexpr size_t vos_header_size = 8;
constexpr size_t vos_id_head_size = 2; // the identifier's type and length

constexpr size_t olm_clear_size = 2;
constexpr size_t olm_header_size = 4;
constexpr size_t olm_row_size = 16;

// Xorshift. Changing it, or the table's seed, changes what goes over the wire.
constexpr uint8_t next_byte(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<uint8_t>(state);
}

constexpr auto Secret_Data = [] {
    std::array<uint8_t, 256 * olm_row_size> table{};
    uint32_t state = 0x4F4C4D31;
    for (uint8_t& byte : table)
        byte = next_byte(state);
    return table;
}();

std::string_view view_of(std::span<const char> data) { return {data.data(), data.size()}; }

void vos_write_header(std::string& frame, size_t length) {
    put_u16(frame, vos_protocol_id);
    put_u16(frame, 0);
    put_u16(frame, vos_algorithm_rc4);
    put_u16(frame, length);
}

bool vos_read_header(byte_reader& in) {
    const uint16_t protocol_id = in.u16();
    const uint16_t reserve = in.u16();
    const uint16_t algorithm = in.u16();
    const uint16_t length = in.u16();
    LOG("\n\tprotocol id = %x\n", protocol_id);
    LOG("\n\treserve = %x\n", reserve);
    LOG("\n\talgorithm = %x\n", algorithm);
    LOG("\n\tlength = %x\n", length);
    return protocol_id == vos_protocol_id && length == in.rest().size();
}

// The table step, with the row and the factor that the frame begins with.
void ZUGR_Secret(std::span<char> frame) {
    const auto row = std::span(Secret_Data).subspan(static_cast<uint8_t>(frame[0]) * olm_row_size);
    for (size_t i = olm_clear_size; i < frame.size(); ++i)
        frame[i] ^= row[(i - olm_clear_size) % olm_row_size] ^ frame[1];
}

constexpr auto ZUGR_DeSecret = ZUGR_Secret;

} // namespace

std::string fast_frame(std::string_view datagram) {
    std::string frame(fast_block_size - (datagram.size() + 1) % fast_block_size, ' ');
    frame.append(datagram).push_back('\0');
    fast_encrypt(frame);
    return frame;
}

std::optional<std::string_view> fast_unframe(std::span<char> frame) {
    if (!fast_decrypt(frame))
        return std::nullopt;
    std::string_view datagram = view_of(frame);
    while (datagram.starts_with(' '))
        datagram.remove_prefix(1);
    if (datagram.ends_with('\0'))
        datagram.remove_suffix(1);
    return datagram;
}

std::string vos_crypt_encrypt(const vos_crypt& account, std::string_view datagram) {
    assert(account.id.size() <= vos_max_id_length);
    std::string frame;
    vos_write_header(frame, vos_id_head_size + account.id.size() + datagram.size());
    put_u8(frame, 0);
    put_u8(frame, account.id.size());
    frame.append(account.id).append(datagram);
    rc4_crypt(account.password, std::span(frame).last(datagram.size()));
    return frame;
}

std::optional<std::string_view> vos_crypt_decrypt(std::span<char> frame,
                                                  const vos_password_lookup& password_of) {
    byte_reader in(view_of(frame));
    if (frame.size() < vos_header_size + vos_id_head_size || !vos_read_header(in))
        return std::nullopt;
    in.u8(); // the identifier's type
    const std::string id(in.take(in.u8()));
    if (!in.ok())
        return std::nullopt;
    LOG("\n\tidentifier = %s\n", id.empty() ? "NULL" : id.c_str());

    const auto password = password_of(id);
    if (!password) {
        LOG("\t\tcan not get password!\n");
        return std::nullopt;
    }
    rc4_crypt(*password, frame.last(in.rest().size()));
    return in.rest();
}

std::string olm_encrypt(std::string_view datagram) {
    std::string frame;
    if (datagram.empty())
        return frame;
    auto generator = static_cast<uint32_t>(platform::wall_time());
    const uint8_t row = next_byte(generator);
    const uint8_t factor = next_byte(generator);
    LOG("\n\trow = %d, factor = %d\n", row, factor);

    put_u8(frame, row);
    put_u8(frame, factor);
    put_u16(frame, olm_header_size + datagram.size());
    ZUGR_Secret(frame.append(datagram));
    return frame;
}

std::optional<std::string_view> olm_decrypt(std::span<char> frame) {
    if (!check_packet(view_of(frame)))
        return std::nullopt;
    ZUGR_DeSecret(frame);
    return view_of(frame.subspan(olm_header_size));
}

bool check_packet(std::string_view frame) {
    if (frame.size() <= olm_header_size)
        return false;
    std::string header(frame.substr(0, olm_header_size));
    ZUGR_DeSecret(header);
    return byte_reader(header.substr(olm_clear_size)).u16() == frame.size();
}

} // namespace quorin
