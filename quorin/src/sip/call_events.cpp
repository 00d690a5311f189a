#include "sip/call_events.h"

#include "model/call_search.h"
#include "model/line_calls.h"
#include "model/ui.h"
#include "platform/text.h"
#include "sip/call_details.h"
#include "sip/call_end.h"
#include "sip/ct_session.h"
#include "sip/place_call.h"
#include "sip/respond.h"

namespace quorin {
namespace {

using platform::starts_with_nocase;

call* call_of(transaction& trans) {
    return phone_search_call_by_dialog_uas(phone_of(trans), trans.request());
}

bool refused(const char* reason) {
    LOG("\t\t%s\n", reason);
    return false;
}

std::string_view without_leading(std::string_view text, std::string_view characters) {
    return platform::tail(text, text.find_first_not_of(characters));
}

// What one line of an INFO tells the user interface; empty for one that tells nothing.
std::string info_text(std::string_view body_line) {
    const std::string signal(without_leading(platform::after(body_line, '='), " "));
    const std::string number(without_leading(platform::after(body_line, ':'), " "));
    if (starts_with_nocase(body_line, "signal") && !signal.empty())
        return "DTMF " + signal;
    if (starts_with_nocase(body_line, "calling-number") && !number.empty())
        return "SCRI " + number + " pending";
    return starts_with_nocase(body_line, "stop CallWaitingTone") ? "SCRI" : "";
}

void parse_sip_body(std::string_view body, line& ln) {
    std::vector<std::string_view> body_lines = platform::split(body, '\r');
    if (body_lines.size() > 1)
        body_lines.pop_back(); // it has no end
    for (const std::string_view body_line : body_lines) {
        if (const std::string text = info_text(without_leading(body_line, "\n ")); !text.empty())
            return line_ui_cmd(ln, text);
    }
}

// Such an INFO names no digit; the reports count from 0 to 9 over and over.
void report_telephone_event(line& ln) {
    int& next_digit = phone_of(ln).telephone_event_digit;
    LOG("\t\tshould generate DTMF!\n");
    line_ui_cmd(ln, platform::format("DTMF %d", next_digit));
    next_digit = (next_digit + 1) % 10;
}

} // namespace

// One that comes after our 200 has no effect: its sender has the call, and ends it with BYE.
void nist_cancel_received(transaction& trans, osip_message_t& /*cancel*/) {
    call* c = call_of(trans);
    respond_plain(trans, c ? 200 : 481);
    if (c && call_is_unanswered(*c) && !c->invite_trans->is_client())
        phone_call_ended(*c);
}

void nist_bye_received(transaction& trans, osip_message_t& /*bye*/) {
    call* c = call_of(trans);
    respond_plain(trans, c || gi_pmode == 1 ? 200 : 481);
    if (c)
        phone_call_ended(*c);
}

void nist_info_received(transaction& trans, osip_message_t& info) {
    call* c = call_of(trans);
    respond_plain(trans, c ? 200 : 481);
    if (!c)
        return;
    if (const auto body = body_of(info))
        parse_sip_body(*body, line_of(*c));
    else if (has_content_type(info, telephone_event_type))
        report_telephone_event(line_of(*c));
}

bool refer_process(transaction& trans, const osip_message_t& refer) {
    LOG("\t\tRefer Method received!\n");
    call* c = call_of(trans);
    if (!c)
        return refused("no call found, reject it!");
    // A caller whom the user has not answered cannot make the telephone dial.
    if (!call_is_current(*c) || !line_is_in_call(line_of(*c)) || phone_search_ct_session_by_call(*c))
        return refused("Bad, not for current call. reject it!");
    LOG("\t\tGood, it is for current call!\n");
    const auto refer_to = find_header(refer, "Refer-To");
    if (!refer_to)
        return refused("no refer-to header, reject it!");
    if (!phone_transfer_invite(*c, *refer_to))
        return refused("build transfer invite error!");
    respond_tagged(trans, 202);
    return true;
}

void process_notify_for_refer(transaction& trans, const osip_message_t& notify) {
    call* c = call_of(trans);
    ct_session* session = c ? phone_search_ct_session_by_call(*c) : nullptr;
    if (!session)
        return LOG("\t\tno transfer session found!\n");
    LOG("\t\tNOTIFY method find ct_session!\n");
    if (session->role != CT_TRANSFEROR || session->first_call != c)
        return;
    LOG("\t\tNOTIFY method match dialog!\n");
    const auto body = body_of(notify);
    if (!body)
        return LOG("\t\tno body!\n");

    const int status = sipfrag_status(*body);
    if (status >= 300) {
        LOG("\t\tstatus code is %dxx! transfer failed!\n", status / 100);
        ct_session_post(*session, CTE_NOTIFY_FAILED);
    } else if (status == 200) { // a 202 says only that the REFER was taken
        LOG("\t\tstatus code is 200! transfer success!\n");
        ct_session_post(*session, CTE_NOTIFY_SUCCESS);
    }
}

} // namespace quorin
