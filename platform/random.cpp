#include "platform/random.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>

#include "platform/owners.h"

namespace platform {

void random_bytes(std::span<uint8_t> out) {
    // Not getrandom(): it blocks early in a boot, and a telephone gathers entropy slowly.
    static const unique_fd source(open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    while (!out.empty()) {
        const ssize_t count = TEMP_FAILURE_RETRY(read(source.get(), out.data(), out.size()));
        if (count <= 0) {
            perror("/dev/urandom");
            abort(); // going on with numbers that can be guessed would be worse
        }
        out = out.subspan(static_cast<size_t>(count));
    }
}

uint32_t random_u32() {
    uint32_t value = 0;
    random_bytes({reinterpret_cast<uint8_t*>(&value), sizeof value});
    return value;
}

} // namespace platform
