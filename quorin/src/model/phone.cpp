#include "model/phone.h"

namespace quorin {

alias* phone_search_alias_by_user(const phone& ph, std::string_view user_id) {
    for (const group& grp : ph.groups) {
        if (alias* account = group_get_alias_by_user(grp, user_id))
            return account;
    }
    return nullptr;
}

} // namespace quorin
