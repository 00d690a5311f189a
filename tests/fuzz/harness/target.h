// What a fuzz target provides, and what it may use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/scratch.h"

namespace fuzz {

// Defined by each target. The input's escapes are decoded already. A finding is a crash, a sanitizer's
// report, an exception or a failed GoogleTest expectation.
void run(std::string_view input);

// An input may be a script. A step begins with a line "@verb argument"; the lines up to the next step are
// its body, without the last line end.
struct step {
    std::string_view verb;
    std::string_view argument;
    std::string_view body;

    // The argument's leading number, brought into 0 to `most`.
    int number(int most) const;
};

// No more than keep a run short.
std::vector<step> steps_of(std::string_view script);

// A copy with nothing behind its last byte, so that a read past the end is reported.
struct tight_copy {
    explicit tight_copy(std::string_view text) : bytes(text.begin(), text.end()) {}
    std::string_view text() const { return {bytes.data(), bytes.size()}; }

    std::vector<char> bytes;
};

// Has the folder removed when the process ends, even by a crash.
void remove_at_end(const support::scratch_folder& folder);

// The one object of a type for all the inputs. It is never destroyed: its threads outlive `main`.
template <typename World>
World& lasting() {
    static World* const world = [] {
        auto* made = new World;
        remove_at_end(made->root);
        return made;
    }();
    return *world;
}

} // namespace fuzz
