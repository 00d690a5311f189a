// The timer list, on the monotonic clock. A timer is a callback and the record that it is armed for; it dies
// with that record.
#pragma once

#include "core/klist.h"
#include "core/object.h"
#include "platform/clock.h"

namespace quorin {

using platform::instant;
using platform::milliseconds;
using platform::seconds;
using namespace std::chrono_literals;

// What a timer callback gives. Any other value ends the timer too.
constexpr int KTIMER_DONE = 0;
constexpr int KTIMER_REPEAT = 1;

// An `int (*)(T&)` for any record type T.
class ktimer_callback {
public:
    template <typename T>
    explicit ktimer_callback(int (*function)(T&))
        : function_(reinterpret_cast<any_function>(function)),
          invoke_([](any_function erased, obj_head& data) {
              return reinterpret_cast<int (*)(T&)>(erased)(static_cast<T&>(data));
          }) {}

    int operator()(obj_head& data) const { return invoke_(function_, data); }
    bool operator==(const ktimer_callback& other) const { return function_ == other.function_; }

private:
    using any_function = void (*)();
    any_function function_;
    int (*invoke_)(any_function, obj_head&);
};

struct ktimer_item {
    instant expiry;
    milliseconds interval;
    ktimer_callback callback;
    obj_head* data;
};

int ktimer_item_cmp(const ktimer_item& a, const ktimer_item& b);

// Must outlive the records that timers are armed for.
struct ktimer {
    klist<ktimer_item, KLIST_ASCENDING, ktimer_item_cmp> items;
    ktimer_item* firing = nullptr; // off the list while its callback runs
};

void ktimer_set(ktimer& timers, milliseconds interval, ktimer_callback callback, obj_head& data);
void ktimer_reset(ktimer& timers, ktimer_callback callback, const obj_head& data);
void ktimer_reset_all(ktimer& timers, const obj_head& data);

// Arms one more timer; it never replaces one. Timers with the same expiry fire in the order of their arming.
template <typename T>
void ktimer_set(ktimer& timers, milliseconds interval, int (*callback)(T&), T& data) {
    ktimer_set(timers, interval, ktimer_callback(callback), data);
}

// Cancels the first such timer, if there is one.
template <typename T>
void ktimer_reset(ktimer& timers, int (*callback)(T&), const T& data) {
    ktimer_reset(timers, ktimer_callback(callback), data);
}

template <typename T>
void ktimer_restart(ktimer& timers, milliseconds interval, int (*callback)(T&), T& data) {
    ktimer_reset(timers, callback, data);
    ktimer_set(timers, interval, callback, data);
}

// Milliseconds until the first expiry, or -1 without timers.
int ktimer_get_timeout(const ktimer& timers);

// Fires the timers whose expiry lies strictly before now.
void ktimer_run(ktimer& timers);

} // namespace quorin
