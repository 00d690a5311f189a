// Big-endian fields of a datagram. Binary data is kept in strings, like everything that a socket queues.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quorin {

// Reads fields one after the other. Beyond the end it gives zeros and empty texts, and is no longer `ok`.
class byte_reader {
public:
    explicit byte_reader(std::string_view data) : rest_(data) {}

    std::string_view take(size_t count) {
        ok_ = ok_ && count <= rest_.size();
        const std::string_view field = ok_ ? rest_.substr(0, count) : std::string_view();
        rest_.remove_prefix(ok_ ? count : rest_.size());
        return field;
    }

    uint8_t u8() { return number<uint8_t>(); }
    uint16_t u16() { return number<uint16_t>(); }
    uint32_t u32() { return number<uint32_t>(); }
    in_addr ipv4() { return {htonl(u32())}; }

    std::string_view rest() const { return rest_; }
    bool ok() const { return ok_; }

private:
    template <typename Number>
    Number number() {
        uint32_t value = 0;
        for (const char byte : take(sizeof(Number)))
            value = value << 8 | static_cast<uint8_t>(byte);
        return static_cast<Number>(value);
    }

    std::string_view rest_;
    bool ok_ = true;
};

// Each appends the low bits of the value.

inline void put_u8(std::string& out, size_t value) { out += static_cast<char>(value); }

inline void put_u16(std::string& out, size_t value) {
    put_u8(out, value >> 8);
    put_u8(out, value);
}

inline void put_u32(std::string& out, uint32_t value) {
    put_u16(out, value >> 16);
    put_u16(out, value);
}

} // namespace quorin
