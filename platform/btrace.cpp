#include "platform/btrace.h"

#include <sys/auxv.h>
#include <unwind.h>

namespace platform {
namespace {

constexpr uintptr_t word = sizeof(uintptr_t);
constexpr uintptr_t max_frame_size = 1024 * 1024;

// A frame's record starts with the caller's frame pointer.
#if defined(__x86_64__)
constexpr uintptr_t record_below_frame = 0;
constexpr uintptr_t return_address_in_record = word;
#elif defined(__arm__)
constexpr uintptr_t record_below_frame = 3 * word;
constexpr uintptr_t return_address_in_record = 2 * word;
#else
#error "The frames of this processor are not known."
#endif

[[gnu::no_sanitize_address]] uintptr_t word_at(uintptr_t address) {
    return *reinterpret_cast<const uintptr_t*>(address); // NOLINT(performance-no-int-to-ptr)
}

// Library code uses the frame register for other things, so a chain may lead anywhere.
bool is_on_stack(uintptr_t record, uintptr_t stack_limit) {
    const uintptr_t stack_top = getauxval(AT_RANDOM); // the kernel leaves these bytes above the first frame
    return record % word == 0 && record >= stack_limit && record < stack_top - return_address_in_record;
}

} // namespace

size_t btrace_from(uintptr_t frame, uintptr_t stack_limit, std::span<uintptr_t> addresses) {
    size_t count = 0;
    while (count < addresses.size() && is_on_stack(frame - record_below_frame, stack_limit)) {
        const uintptr_t record = frame - record_below_frame;
        addresses[count++] = word_at(record + return_address_in_record);
        frame = word_at(record);
        if (frame < record || frame - record > max_frame_size)
            break;
    }
    return count;
}

#if defined(__x86_64__)

[[gnu::noinline]] size_t btrace(std::span<uintptr_t> addresses) {
    const auto own_frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return btrace_from(word_at(own_frame), own_frame, addresses);
}

size_t btrace_interrupted(const ucontext_t& context, std::span<uintptr_t> addresses) {
    const auto value_of = [&](int index) { return static_cast<uintptr_t>(context.uc_mcontext.gregs[index]); };
    addresses[0] = value_of(REG_RIP);
    return 1 + btrace_from(value_of(REG_RBP), value_of(REG_RSP), addresses.subspan(1));
}

#else

// Thumb code keeps no chain of frames, so here the frames are found through the compiler's unwind tables.
namespace {

constexpr uintptr_t thumb_bit = 1;

// Collects the return addresses of the frames beyond the one that is at `start`.
size_t unwind_beyond(uintptr_t start, std::span<uintptr_t> addresses) {
    struct walk {
        uintptr_t start;
        std::span<uintptr_t> addresses;
        bool started = false;
        size_t count = 0;
    } state{start & ~thumb_bit, addresses};

    const auto visit = [](_Unwind_Context* frame, void* data) {
        walk& w = *static_cast<walk*>(data);
        if (w.count == w.addresses.size())
            return _URC_END_OF_STACK;
        if (w.started)
            w.addresses[w.count++] = _Unwind_GetIP(frame);
        else
            w.started = _Unwind_GetIP(frame) == w.start;
        return _URC_NO_REASON;
    };
    _Unwind_Backtrace(visit, &state);
    return state.count;
}

} // namespace

[[gnu::noinline]] size_t btrace(std::span<uintptr_t> addresses) {
    return unwind_beyond(reinterpret_cast<uintptr_t>(__builtin_return_address(0)), addresses);
}

size_t btrace_interrupted(const ucontext_t& context, std::span<uintptr_t> addresses) {
    addresses[0] = context.uc_mcontext.arm_pc;
    const size_t count = unwind_beyond(addresses[0], addresses.subspan(1));
    if (count > 0 || addresses.size() == 1)
        return 1 + count;
    // After a jump into the void, or in code without tables, only the link register is left to tell.
    addresses[1] = context.uc_mcontext.arm_lr & ~thumb_bit;
    return 2;
}

#endif

} // namespace platform
