// A set of lines and the accounts that they share.
#pragma once

#include "model/line.h"

namespace quorin {

// Owned by the phone, which keeps only groups with at least one line and one account.
struct group : obj_head {
    static constexpr const char* type = "group";
    explicit group(obj_head& owning_phone) : obj_head(type, &owning_phone) {}

    klist<alias> aliases; // the first is the default; before the lines, whose calls point at them
    klist<line> lines;
};

inline group& group_of(obj_head& record) { return obj_parent<group>(record); }

// Posts the event to every line.
void group_change_state(group& grp, line_event event);

// Each gives null when the group has no such account.
alias* group_get_alias_by_id(const group& grp, int i_id);
alias* group_get_alias_by_user(const group& grp, std::string_view user_id);

// By the index that the user interface's line number gives: line 1 is index 0, which is account 2.
alias* get_alias_by_id(const group& grp, int index);

// The first registered account. Without a server nothing registers, and the first account serves.
alias* get_registered_alias(const group& grp);

} // namespace quorin
