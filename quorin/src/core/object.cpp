#include "core/object.h"

#include <strings.h>

#include "core/ktimer.h"
#include "platform/text.h"

namespace quorin {
namespace {

// Handlers ask for a type by the text that its records carry. Most of their walks go up from a call through
// line, group and phone to the app, whose names begin with different letters, so most steps compare a pointer
// and one letter.
bool is_type(const char* name, const char* type_name) {
    return name == type_name ||
           (platform::to_lower(*name) == platform::to_lower(*type_name) && strcasecmp(name, type_name) == 0);
}

} // namespace

obj_head::~obj_head() { obj_forget(*this); }

void obj_forget(obj_head& record) {
    if (record.timer_list)
        ktimer_reset_all(*record.timer_list, record);
    if (record.self)
        *record.self = nullptr;
    record.self.reset();
}

obj_head* obj_find_parent(obj_head* record, const char* type_name) {
    while (record && !is_type(record->type_name, type_name))
        record = record->owner;
    return record;
}

} // namespace quorin
