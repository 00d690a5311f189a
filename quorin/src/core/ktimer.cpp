#include "core/ktimer.h"

namespace quorin {
namespace {

// A periodic timer keeps its phase while it is no later than this, and starts afresh beyond it.
constexpr seconds max_lateness{2};

seconds seconds_of(instant time) { return std::chrono::floor<seconds>(time.time_since_epoch()); }

// An instant as the log shows it.
struct log_time {
    explicit log_time(instant time)
        : sec(static_cast<int>(seconds_of(time).count())),
          usec(static_cast<int>((time.time_since_epoch() - seconds_of(time)) / 1us)) {}
    int sec;
    int usec;
};

void rearm(ktimer& timers, std::unique_ptr<ktimer_item> item, instant now) {
    const log_time last(item->expiry);
    LOG("\n\ttime out = %ld:%ld,interval=%d\n", long{last.sec}, long{last.usec},
        static_cast<int>(item->interval.count()));

    // Without an interval it would fire for ever within one run.
    if (seconds_of(now) - seconds_of(item->expiry) > max_lateness || item->interval <= 0ms)
        item->expiry = now;
    item->expiry += std::max(item->interval, 1ms);

    const log_time next(item->expiry);
    LOG("\n\ttime out = %ld:%ld\n", long{next.sec}, long{next.usec});
    klist_insert(timers.items, std::move(item));
}

} // namespace

int ktimer_item_cmp(const ktimer_item& a, const ktimer_item& b) {
    return (a.expiry > b.expiry) - (a.expiry < b.expiry);
}

void ktimer_set(ktimer& timers, milliseconds interval, ktimer_callback callback, obj_head& data) {
    const instant now = platform::now();
    const log_time armed(now);
    const log_time expiry(now + interval);
    LOG("\n\tnow is %d:%d\n", armed.sec, armed.usec);
    LOG("\n\tinser a timer %d:%d\n", expiry.sec, expiry.usec);

    data.timer_list = &timers;
    klist_insert(timers.items,
                 std::make_unique<ktimer_item>(ktimer_item{now + interval, interval, callback, &data}));
}

void ktimer_reset(ktimer& timers, ktimer_callback callback, const obj_head& data) {
    LOG("\n\tktimer size = %d\n", static_cast<int>(timers.items.size()));
    klist_delete_ex(timers.items,
                    [&](const ktimer_item& item) { return item.callback == callback && item.data == &data; });
    LOG("\n\tktimer size = %d\n", static_cast<int>(timers.items.size()));
}

void ktimer_reset_all(ktimer& timers, const obj_head& data) {
    while (klist_delete_ex(timers.items, [&](const ktimer_item& item) { return item.data == &data; }))
        continue;
    if (timers.firing && timers.firing->data == &data)
        timers.firing->data = nullptr;
}

int ktimer_get_timeout(const ktimer& timers) {
    return timers.items.empty() ? -1 : platform::timeout_until(klist_first(timers.items)->expiry);
}

void ktimer_run(ktimer& timers) {
    for (instant now = platform::now(); !timers.items.empty() && klist_first(timers.items)->expiry < now;
         now = platform::now()) {
        auto item = klist_pop(timers.items);
        timers.firing = item.get();
        const int result = item->callback(*item->data);
        timers.firing = nullptr;
        if (result == KTIMER_REPEAT && item->data)
            rearm(timers, std::move(item), now);
    }
}

} // namespace quorin
