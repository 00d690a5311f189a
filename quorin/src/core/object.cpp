#include "core/object.h"

#include <strings.h>

#include "core/ktimer.h"

namespace quorin {

obj_head::~obj_head() { obj_forget(*this); }

void obj_forget(obj_head& record) {
    if (record.timer_list)
        ktimer_reset_all(*record.timer_list, record);
    if (record.self)
        *record.self = nullptr;
    record.self.reset();
}

// Handlers ask for a type by the text that its records carry, so most steps compare no letters.
obj_head* obj_find_parent(obj_head* record, const char* type_name) {
    while (record && record->type_name != type_name && strcasecmp(record->type_name, type_name) != 0)
        record = record->owner;
    return record;
}

} // namespace quorin
