/*
 * Cuts a fuzz input into steps and sees to the removal of a scratch folder. The steps are views
 * into the script, so its text must outlive them.
 */
#include "harness/target.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/text.h"

namespace fuzz {

using platform::after;
using platform::before;

int step::number(int most) const { return std::clamp(platform::to_int(argument), 0, most); }

std::vector<step> steps_of(std::string_view script) {
    constexpr size_t max_steps = 48;
    std::vector<step> steps;
    while (!script.empty() && steps.size() < max_steps) {
        const std::string_view text = script.substr(0, script.find("\n@"));
        script = platform::tail(script, text.size() + 1);
        // Text ahead of the first "@" is a piece without a heading and makes no step.
        if (text.starts_with('@')) {
            const std::string_view heading = before(text.substr(1), '\n');
            steps.push_back({before(heading, ' '), after(heading, ' '), after(text, '\n')});
        }
    }
    return steps;
}

// The shell reads its input to the end, which comes when this process has gone.
void remove_at_end(const support::scratch_folder& folder) {
    // The "e" keeps programs started later from inheriting the pipe, which would delay the end of
    // input.
    if (!popen(("trap '' HUP INT TERM; read _; rm -rf " + folder.path()).c_str(), "we"))
        throw std::runtime_error("cannot start a shell");
}

} // namespace fuzz
