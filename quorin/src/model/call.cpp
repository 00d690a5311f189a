/*
 * Stamps a call's answer and keeps its binding's count of calls right.
 */
#include "model/call.h"

#include "model/line.h"

namespace quorin {

call::call(line& ln) : obj_head(type, &ln) {}

call::~call() {
    line_of(*this).rpid_name.clear();
    if (binding)
        --binding->i_call;
}

void call_bind(call& c, contact& binding) {
    // A second binding would leave the first one's count too high for good.
    assert(!c.binding);
    c.account = &alias_of(binding);
    c.binding = &binding;
    ++binding.i_call;
}

void call_start(call& c) {
    c.answered = true;
    c.start_time = platform::wall_time();
}

} // namespace quorin
