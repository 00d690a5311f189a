#include "devices/state_machine.h"

namespace oskel {
namespace {

void timeout(state_machine& machine) {
    emit_event(machine, std::string(machine.timeout_event)); // a copy: the handler may replace it
}

} // namespace

state_machine::state_machine() : state_timer(milliseconds(0), {*this, timeout}, "timeout") {}

int emit_event(state_machine& machine, std::string_view event, std::string_view argument) {
    return machine.events.emit(platform::equals_nocase, event, argument);
}

} // namespace oskel
