#include "core/object.h"

#include "core/ktimer.h"
#include "platform/text.h"

namespace quorin {

obj_head::~obj_head() { obj_forget(*this); }

void obj_forget(obj_head& record) {
    if (record.timer_list)
        ktimer_reset_all(*record.timer_list, record);
    if (record.self)
        *record.self = nullptr;
    record.self.reset();
}

obj_head* obj_find_parent(obj_head* record, std::string_view type_name) {
    while (record && !platform::equals_nocase(record->type_name, type_name))
        record = record->owner;
    return record;
}

} // namespace quorin
