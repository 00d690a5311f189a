// Crashes on request, a few calls deep. Each call first prints its return address, which the report must
// show.
#include <sys/mman.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "runtime/btrace.h"
#include "runtime/framework.h"

namespace {

volatile int calls = 0; // work after each call, so that none becomes a jump

// Thumb code marks its return addresses in bit 0.
#if defined(__arm__)
constexpr uintptr_t address_mask = ~uintptr_t{1};
#else
constexpr uintptr_t address_mask = ~uintptr_t{0};
#endif

void announce(const void* address) {
    fprintf(stderr, "returns to 0x%08zx\n",
            static_cast<size_t>(reinterpret_cast<uintptr_t>(address) & address_mask));
}

[[gnu::always_inline]] inline void touch(int protection, int flags, int fd) {
    *static_cast<volatile char*>(mmap(nullptr, 1, protection, flags, fd, 0)) = 1;
}

[[gnu::noinline]] void overflow() {
    if (calls >= 0)
        overflow();
    calls = calls + 1;
}

void print_trace(std::span<const uintptr_t> addresses) {
    for (const uintptr_t address : addresses)
        fprintf(stderr, "traced 0x%08zx\n", static_cast<size_t>(address));
}

[[gnu::noinline]] void descend(int depth, std::string_view how) {
    announce(__builtin_return_address(0));
    uintptr_t addresses[20] = {};
    void (*volatile nowhere)() = nullptr;
    if (depth > 1)
        descend(depth - 1, how);
    else if (how == "segv")
        touch(PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1);
    else if (how == "bus")
        touch(PROT_WRITE, MAP_SHARED, memfd_create("empty", 0));
    else if (how == "trap")
        __builtin_trap();
    else if (how == "abort")
        abort();
    else if (how == "null-call")
        nowhere(); // NOLINT(clang-analyzer-core.CallAndMessage): the crash that this is for
    else if (how == "overflow")
        overflow();
    else
        print_trace({addresses, oskel::btrace(addresses)});
    calls = calls + 1;
}

} // namespace

// crash_probe <how> <depth>
int main(int argc, char** argv) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    oskel::app_init(argc, argv, {}, "crash_probe");
    descend(atoi(argv[2]), argv[1]);
}
