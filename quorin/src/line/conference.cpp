#include "line/conference.h"

#include "media/call_media.h"
#include "platform/text.h"
#include "sip/call_senders.h"

namespace quorin {
namespace {

using platform::format;

int show_remaining_party(line& ln) {
    call& c = *ln.current_call;
    c.kind = CALL_ORDINARY;
    line_ui_cmd(ln, format("callstate %s,,%lld", call_get_user_name(c).c_str(), call_duration(c)));
    return 0;
}

} // namespace

int on_connected_lue_local_conf(line& ln) {
    call& current = *ln.current_call;
    call* held = klist_first(ln.calls);
    if (current.kind == CALL_CONFERENCE || !held || held->kind == CALL_WAITING)
        return -1;
    if (!phone_enable_media_conf(current) || !phone_reinvite(*held, REINVITE_CONFERENCE))
        return -1;
    current.kind = held->kind = CALL_CONFERENCE;
    line_ui_cmd(
        ln, format("CONF(%s,%s)", call_get_user_name(current).c_str(), call_get_user_name(*held).c_str()));
    return 0;
}

int on_local_conf_lue_hook_off(line& ln) {
    line_send_record(ln);
    phone_bye(*ln.current_call);
    if (call* other = line_find_pending(ln, CALL_CONFERENCE)) {
        line_make_current(*other);
        show_idle_and_record(ln);
        phone_bye(*other);
    }
    return 0;
}

int on_local_conf_lne_call_end(line& ln) {
    call* other = line_find_pending(ln, CALL_CONFERENCE);
    if (!other) {
        LOG("\t\tsomething very wrong!\n");
        return -1;
    }
    line_send_record(ln);
    phone_drop_call(*ln.current_call);
    line_make_current(*other);
    return show_remaining_party(ln);
}

int on_local_conf_lne_refresh(line& ln) {
    return line_find_pending(ln, CALL_CONFERENCE) ? -1 : show_remaining_party(ln);
}

} // namespace quorin
