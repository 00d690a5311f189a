#include "sip/call_details.h"

#include "model/ui.h"
#include "platform/text.h"
#include "stack/message.h"

namespace quorin {
namespace {

using platform::after;
using platform::before;

constexpr size_t max_remote_party_id = 127;

} // namespace

void get_remote_party_id(const osip_message_t& invite, call& c) {
    const std::string_view party = find_header(invite, "Remote-Party-ID").value_or("");
    const std::string_view name = before(after(party.substr(0, max_remote_party_id), '"'), '"');
    c.caller_name = platform::tail(name, name.find_first_not_of(" \t"));
}

void get_remote_party_outband_dtmf_type(const osip_message_t& message, call& c) {
    const std::vector<std::string> accepted = accepts_of(message);
    if (accepted.size() < 2)
        return;
    if (platform::equals_nocase(accepted[1], dtmf_relay_type))
        c.dtmf_mode = dtmf_in_info_text;
    line_ui_cmd(line_of(c), "T_OB_DTMF 1");
}

void get_vos_key(const osip_message_t& invite, call& c) {
    if (!gi_vos_crypt)
        return;
    c.vos_call_ref = static_cast<uint8_t>(call_id_of(invite)[0]);
    LOG("\n\tvos_key=%d\n", c.vos_call_ref);
}

int get_ring_type(const osip_message_t& invite) {
    const auto alert_info = alert_info_of(invite);
    if (!alert_info)
        return 1;
    LOG("\n\talert info: %s\n", alert_info->c_str());
    const int type = platform::to_int(before(after(*alert_info, '<'), '>'));
    return type != 0 ? type : 1;
}

} // namespace quorin
