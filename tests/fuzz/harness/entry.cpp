// libFuzzer's entry points. Inputs are kept as readable text: "\x1b" stands for a byte, a backslash at the
// end of a line joins it to the next, and the file's last line end does not count.
#include <sys/time.h>

#include <charconv>
#include <chrono>

#include <gtest/gtest.h>

#include "harness/target.h"
#include "platform/text.h"
#include "support/network.h"

namespace {

struct sandbox {
    support::private_network network;
    support::scratch_root root;
};

constexpr std::string_view line_join = "\\\n";
constexpr std::string_view escape_start = "\\x";
constexpr size_t escape_size = 4;

std::optional<char> leading_escape(std::string_view text) {
    if (!text.starts_with(escape_start) || text.size() < escape_size)
        return std::nullopt;
    uint8_t byte = 0;
    const char* end = text.data() + escape_size;
    if (std::from_chars(text.data() + escape_start.size(), end, byte, 16).ptr != end)
        return std::nullopt;
    return static_cast<char>(byte);
}

std::string decode(std::string_view text) {
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    std::string bytes;
    while (!text.empty()) {
        if (text.starts_with(line_join)) {
            text.remove_prefix(line_join.size());
            continue;
        }
        const auto escaped = leading_escape(text);
        bytes += escaped.value_or(text.front());
        text.remove_prefix(escaped ? escape_size : 1);
    }
    return bytes;
}

// Backslashes stay as they are: the fuzzer splices in pieces of other inputs, escapes and all.
std::string encode(std::span<const uint8_t> bytes) {
    std::string text;
    for (const uint8_t byte : bytes) {
        if (byte == '\n' || isprint(byte))
            text += static_cast<char>(byte);
        else
            text += platform::format("\\x%02x", byte);
    }
    return text + '\n';
}

} // namespace

// libFuzzer measures its limits by this clock, which the fake clock would otherwise stop.
std::chrono::system_clock::time_point std::chrono::system_clock::now() noexcept {
    timeval time{};
    gettimeofday(&time, nullptr);
    return time_point(seconds(time.tv_sec) + microseconds(time.tv_usec));
}

extern "C" {

size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

// One input frees far less than this quarantine holds, and a larger one only costs page faults.
const char* __asan_default_options() { return "quarantine_size_mb=32:malloc_context_size=12"; }

// Before libFuzzer's own thread: a user namespace cannot be entered later.
int LLVMFuzzerInitialize(int*, char***) {
    fuzz::lasting<sandbox>();
    return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::run(fuzz::tight_copy(decode(platform::text_of({data, size}))).text());
    if (testing::Test::HasFailure())
        abort();
    return 0;
}

// Mutates the bytes, not their spelling.
size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned) {
    const size_t decoded =
        decode(platform::text_of({data, size})).copy(reinterpret_cast<char*>(data), max_size);
    const std::string text = encode({data, LLVMFuzzerMutate(data, decoded, max_size)});
    return text.copy(reinterpret_cast<char*>(data), max_size);
}

} // extern "C"
