#include "sip/instant_message.h"

#include <cctype>

#include "platform/text.h"
#include "sip/account_requests.h"
#include "sip/send.h"

namespace quorin {
namespace {

contact* first_binding(const alias* account) { return account ? klist_first(account->contacts) : nullptr; }

// Takes the line number off the target. Null when there is no account to send from.
contact* choose_sender(const group& grp, std::string_view& target) {
    if (target.size() >= 2 && target[0] == '#' && isdigit(static_cast<unsigned char>(target[1]))) {
        const int index = target[1] - '1';
        target.remove_prefix(2);
        if (gi_mul_svr)
            return first_binding(get_alias_by_id(grp, index));
        if (gi_mul_num) {
            const alias& account = *grp.aliases.begin();
            contact* chosen = alias_get_contact_by_id(account, index);
            return chosen ? chosen : first_binding(&account);
        }
    }
    return first_binding(get_registered_alias(grp));
}

// `build(binding, target, rest)` makes the request from what follows the separator.
bool send_to_target(line& ln, std::string_view command, char separator, auto build) {
    std::string_view target = platform::before(command, separator);
    contact* binding = target.size() < command.size() ? choose_sender(group_of(ln), target) : nullptr;
    if (!binding)
        return false;
    sip_message request = build(*binding, target, platform::after(command, separator));
    if (!request) {
        LOG("\t\tbuild message message error!\n");
        return false;
    }
    return send_request(phone_of(ln), std::move(request)) != nullptr;
}

sip_message build_receipt(contact& binding, std::string_view target, std::string_view message_id) {
    return build_notify_msg2(binding, target, "message-status", "application/simple-message-status",
                             "Messages-Read: yes\r\nMessage-ID: " + one_line(message_id));
}

} // namespace

bool alias_message(line& ln, std::string_view command) {
    return send_to_target(ln, command, '\n', build_message_msg);
}

bool alias_notify(line& ln, std::string_view command) {
    return send_to_target(ln, command, ' ', build_receipt);
}

} // namespace quorin
