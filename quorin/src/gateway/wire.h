// Cursors over the bytes of a gateway message. Running out of bytes fails the cursor for good, so a record is
// checked once, at its end.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>

namespace quorin {

template <typename Byte>
class wire_cursor {
public:
    explicit wire_cursor(std::span<Byte> bytes) : bytes_(bytes) {}

    // How many bytes it has passed; nothing once it has failed.
    std::optional<size_t> position() const { return failed_ ? std::nullopt : std::optional(used_); }
    std::span<Byte> rest() const { return bytes_.subspan(used_); }

    // Empty on failure.
    std::span<Byte> take(size_t count) {
        failed_ = failed_ || count > rest().size();
        if (failed_)
            return {};
        used_ += count;
        return bytes_.subspan(used_ - count, count);
    }

    // Steps over what another encoder or decoder made of rest().
    void advance(std::optional<size_t> count) { take(count.value_or(SIZE_MAX)); }

private:
    std::span<Byte> bytes_;
    size_t used_ = 0;
    bool failed_ = false;
};

struct wire_writer : wire_cursor<uint8_t> {
    using wire_cursor::wire_cursor;

    // Little-endian, as wide as its type.
    template <std::unsigned_integral Number>
    void put(Number number) {
        uint64_t bits = number;
        for (uint8_t& byte : take(sizeof number)) {
            byte = static_cast<uint8_t>(bits);
            bits >>= 8;
        }
    }

    // Cut to the width, or padded to it with zeros.
    void put(std::span<const uint8_t> bytes, size_t width) {
        const std::span<uint8_t> field = take(width);
        std::ranges::fill(field, 0);
        std::copy_n(bytes.begin(), std::min(bytes.size(), field.size()), field.begin());
    }

    void put(std::span<const uint8_t> bytes) { put(bytes, bytes.size()); }
};

struct wire_reader : wire_cursor<const uint8_t> {
    using wire_cursor::wire_cursor;

    template <std::unsigned_integral Number>
    Number get() {
        uint64_t bits = 0;
        for (int shift = 0; const uint8_t byte : take(sizeof(Number))) {
            bits |= uint64_t{byte} << shift;
            shift += 8;
        }
        return static_cast<Number>(bits);
    }
};

} // namespace quorin
