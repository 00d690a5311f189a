// The system's random source, for whatever a stranger must not guess.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

void random_bytes(std::span<uint8_t> out);
uint32_t random_u32();

} // namespace platform
