/*
 * Finds a binding of an account by id, number or registration, and decides whether a call is
 * forwarded. The searches give pointers to the account's own bindings, not copies.
 */
#include "model/alias.h"

namespace quorin {

contact* alias_get_contact_by_id(const alias& account, int id) {
    return klist_search_ex(account.contacts, [id](const contact& binding) { return binding.id == id; });
}

contact* alias_get_contact_by_user(const alias& account, std::string_view user_id) {
    return klist_search_ex(account.contacts,
                           [&](const contact& binding) { return binding.user_id == user_id; });
}

contact* alias_get_contact_by_transaction(const alias& account, const transaction& registration) {
    // Compares addresses, so a transaction that is no longer the reg_trans of a binding finds
    // nothing.
    return klist_search_ex(account.contacts,
                           [&](const contact& binding) { return binding.reg_trans == &registration; });
}

contact& get_contact_by_dial_digits(const alias& account, std::string_view user_id) {
    contact* binding = alias_get_contact_by_user(account, user_id);
    return binding ? *binding : *account.contacts.begin();
}

bool alias_forwards(const alias& account, forwarding reason) {
    // Type 4 covers busy and no answer, but not a question about FORWARD_ALWAYS.
    const bool either = account.forward_type == FORWARD_BUSY_OR_NO_ANSWER && reason != FORWARD_ALWAYS;
    return !account.forward_number.empty() && (account.forward_type == reason || either);
}

} // namespace quorin
