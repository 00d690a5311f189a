#include "model/group.h"

namespace quorin {

void group_change_state(group& grp, line_event event) {
    for (line& ln : grp.lines)
        line_change_state(ln, event);
}

alias* group_get_alias_by_id(const group& grp, int i_id) {
    return klist_search_ex(grp.aliases, [i_id](const alias& account) { return account.i_id == i_id; });
}

alias* group_get_alias_by_user(const group& grp, std::string_view user_id) {
    return klist_search_ex(grp.aliases,
                           [&](const alias& account) { return alias_get_contact_by_user(account, user_id); });
}

alias* get_alias_by_id(const group& grp, int index) { return group_get_alias_by_id(grp, index + 2); }

alias* get_registered_alias(const group& grp) {
    alias* registered =
        klist_search_ex(grp.aliases, [](const alias& account) { return account.state == ALIAS_REGISTERED; });
    return !registered && gi_p2p == P2P_WITHOUT_SERVER ? klist_first(grp.aliases) : registered;
}

} // namespace quorin
