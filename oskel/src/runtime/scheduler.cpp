/*
 * Runs queued tasks one at a time from a timer with an interval of 0. The tasks stand sorted by
 * key, and the callback takes the first. The functions that change the queue or its switch finish
 * with update_timer, so the timer is armed just while the scheduler is enabled and has tasks.
 */
#include "runtime/scheduler.h"

#include <algorithm>

#include "runtime/btrace.h"
#include "runtime/call_stack.h"

namespace oskel {
namespace {

scheduler& app_thread_scheduler() {
    static scheduler instance;
    return instance;
}

void update_timer(scheduler& queue) {
    // A timer armed during a run of the timer list waits for the next run, so two tasks never
    // share one.
    if (queue.enabled && !queue.tasks.empty())
        start_timer(queue.next_task, until_stopped);
    else
        stop_timer(queue.next_task);
}

void scheduler_callback(scheduler& queue) {
    // Copied and removed before the call: a task that queues itself again would otherwise be
    // deleted afterwards.
    const callback<> function = queue.tasks.front().function;
    scheduler_delete_task(queue, function);
    call_logged(function);
}

} // namespace

scheduler::scheduler() : next_task(milliseconds(0), {*this, scheduler_callback}, "scheduler_callback") {}

void scheduler_add_task(scheduler& queue, callback<> function, int key) {
    scheduler_delete_task(queue, function);
    // The place after all equal keys: a new 3 among 1, 3, 5 goes between 3 and 5.
    const auto place = std::ranges::upper_bound(queue.tasks, key, {}, &task::key);
    btrace(queue.tasks.insert(place, {key, function, {}})->queued_from);
    update_timer(queue);
}

bool scheduler_delete_task(scheduler& queue, callback<> function) {
    // Matches the function together with its data. Adding deletes first, so at most one task
    // matches.
    const bool found = std::erase_if(queue.tasks, [&](const task& t) { return t.function == function; }) > 0;
    update_timer(queue);
    return found;
}

void scheduler_delete_all(scheduler& queue, const void* data) {
    std::erase_if(queue.tasks, [&](const task& t) { return t.function.user() == data; });
    update_timer(queue);
}

void scheduler_release(scheduler& queue) {
    queue.tasks.clear();
    update_timer(queue);
}

void scheduler_enable(scheduler& queue) {
    queue.enabled = true;
    update_timer(queue);
}

void scheduler_disable(scheduler& queue) {
    queue.enabled = false;
    update_timer(queue);
}

void schedule_task(callback<> function, int key) {
    scheduler_add_task(app_thread_scheduler(), function, key);
}
bool cancel_task(callback<> function) { return scheduler_delete_task(app_thread_scheduler(), function); }
void cancel_all_task(const void* data) { scheduler_delete_all(app_thread_scheduler(), data); }

} // namespace oskel
