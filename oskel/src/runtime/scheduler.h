// Deferred tasks: functions that the loop calls later, one per turn.
#pragma once

#include <array>
#include <vector>

#include "runtime/timer.h"

namespace oskel {

struct task {
    int key;
    callback<> function;
    std::array<uintptr_t, 20> queued_from; // a back trace, for the debugger
};

struct scheduler {
    scheduler();

    timer next_task;
    std::vector<task> tasks; // by key, and in the order of queueing among equals
    bool enabled = true;
};

// Takes the place of a queued task with the same function and data.
void scheduler_add_task(scheduler& queue, callback<> function, int key);

// False when there is no such task.
bool scheduler_delete_task(scheduler& queue, callback<> function);

void scheduler_delete_all(scheduler& queue, const void* data);
void scheduler_release(scheduler& queue);

// A disabled scheduler keeps its tasks until it is enabled again.
void scheduler_enable(scheduler& queue);
void scheduler_disable(scheduler& queue);

// The same on the program's own scheduler.
void schedule_task(callback<> function, int key);
bool cancel_task(callback<> function);
void cancel_all_task(const void* data);

} // namespace oskel
