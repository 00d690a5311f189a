#include "model/phone.h"

namespace quorin {
namespace {

alias* search_alias(const phone& ph, auto matches) {
    for (const group& grp : ph.groups) {
        if (alias* account = klist_search_ex(grp.aliases, matches))
            return account;
    }
    return nullptr;
}

alias* logged_if_missing(alias* account) {
    if (!account)
        LOG("\t\talias not found!\n");
    return account;
}

} // namespace

alias* phone_search_alias_by_user(const phone& ph, std::string_view user_id) {
    return search_alias(ph,
                        [&](const alias& account) { return alias_get_contact_by_user(account, user_id); });
}

alias* phone_search_alias_by_transaction(const phone& ph, const transaction& trans) {
    return logged_if_missing(search_alias(
        ph, [&](const alias& account) { return alias_get_contact_by_transaction(account, trans); }));
}

alias* phone_search_alias_by_sub_trans(const phone& ph, const transaction& trans) {
    return logged_if_missing(
        search_alias(ph, [&](const alias& account) { return account.sub_trans == &trans; }));
}

std::string phone_first_server(const phone& ph) {
    if (!ph.server.empty())
        return ph.server;
    const alias* first = search_alias(ph, [](const alias& account) { return !account.server.empty(); });
    return first ? first->server : "";
}

} // namespace quorin
