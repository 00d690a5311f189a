#include "stack/dialog.h"

#include "core/log.h"
#include "platform/text.h"

namespace quorin {
namespace {

using platform::or_empty;
using platform::trim;

std::optional<std::string_view> replaces_param(std::string_view replaces, std::string_view name) {
    for (const std::string_view param : platform::split(platform::after(replaces, ';'), ';')) {
        if (platform::equals_nocase(trim(platform::before(param, '=')), name))
            return trim(platform::after(param, '='));
    }
    return std::nullopt;
}

} // namespace

sip_dialog dialog_init_as_uas(osip_message_t& invite, osip_message_t& response) {
    osip_dialog_t* made = nullptr;
    if (osip_dialog_init_as_uas(&made, &invite, &response) != 0)
        return nullptr;
    made->local_cseq = no_local_cseq;
    return sip_dialog(made);
}

bool dialog_update_as_uac(sip_dialog& dialog, osip_message_t& response) {
    osip_dialog_t* made = nullptr;
    if (osip_dialog_init_as_uac(&made, &response) != 0) {
        LOG("\t\tdialog init failed\n");
        return false;
    }
    const sip_dialog earlier = std::exchange(dialog, sip_dialog(made));
    if (!earlier)
        return true;

    dialog->local_cseq = std::max(dialog->local_cseq, earlier->local_cseq);
    if (!dialog->remote_contact_uri)
        std::swap(dialog->remote_contact_uri, earlier->remote_contact_uri);
    std::swap(dialog->remote_tag, earlier->remote_tag);
    std::swap(dialog->remote_uri, earlier->remote_uri);
    sipmsg_dialog_update_tag_as_uac(*dialog, response);
    return true;
}

void sipmsg_dialog_update_tag_as_uac(osip_dialog_t& dialog, const osip_message_t& response) {
    const std::string_view tag = tag_of(response.to);
    if (tag.empty())
        return LOG("\t\tno tag in msg!\n");
    const osip_text replaced(std::exchange(dialog.remote_tag, osip_copy(tag)));
    if (tag_of(dialog.remote_uri).empty())
        LOG("\t\ttag not found! insert one\n");
    set_tag(*dialog.remote_uri, tag);
}

bool dialog_matches_as_uas(const osip_dialog_t& dialog, const osip_message_t& request) {
    const std::string_view our_tag = tag_of(request.to);
    return !our_tag.empty() && our_tag == or_empty(dialog.local_tag) &&
           tag_of(request.from) == or_empty(dialog.remote_tag) &&
           call_id_of(request) == or_empty(dialog.call_id);
}

bool dialog_matches_as_uac(const osip_dialog_t& dialog, const osip_message_t& response) {
    return tag_of(response.to) == or_empty(dialog.remote_tag) &&
           tag_of(response.from) == or_empty(dialog.local_tag) &&
           call_id_of(response) == or_empty(dialog.call_id);
}

bool dialog_matches_invite_as_uas(const osip_dialog_t& dialog, const osip_message_t& request) {
    const std::string_view method = method_of(request);
    return dialog.type == CALLEE && (method == "CANCEL" || method == "ACK") && tag_of(request.to).empty() &&
           tag_of(request.from) == or_empty(dialog.remote_tag) &&
           call_id_of(request) == or_empty(dialog.call_id);
}

const osip_uri_t& dialog_target(const osip_dialog_t& dialog) {
    const osip_contact_t* target = dialog.remote_contact_uri;
    return target && target->url ? *target->url : *dialog.remote_uri->url;
}

std::string dialog_replaces_value(const osip_dialog_t& dialog) {
    return std::string(or_empty(dialog.call_id))
        .append(";to-tag=")
        .append(or_empty(dialog.remote_tag))
        .append(";from-tag=")
        .append(or_empty(dialog.local_tag));
}

bool dialog_is_replaced_by(const osip_dialog_t& dialog, std::string_view replaces) {
    return trim(platform::before(replaces, ';')) == or_empty(dialog.call_id) &&
           replaces_param(replaces, "to-tag") == or_empty(dialog.local_tag) &&
           replaces_param(replaces, "from-tag") == or_empty(dialog.remote_tag);
}

} // namespace quorin
