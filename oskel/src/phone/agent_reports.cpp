#include "phone/agent_reports.h"

#include <algorithm>

#include "devices/tones.h"
#include "phone/call_records.h"
#include "phone/report_handlers.h"
#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

using platform::tail;

bool whole(std::string_view line, std::string_view text) { return line == text; }
bool prefix(std::string_view line, std::string_view text) { return line.starts_with(text); }
constexpr name_match whole_nocase = platform::equals_nocase;
constexpr name_match prefix_nocase = platform::starts_with_nocase;

constexpr size_t whole_line = 0;
constexpr size_t no_argument = std::string_view::npos;

// The handler, where there is one, runs first; then the screen gets the event, where there is one. Both are
// given the line from `argument_at` on.
struct report {
    name_match matches;
    std::string_view text;
    size_t argument_at;
    void (*handler)(oskel_app& phone, std::string_view argument);
    std::string_view event;
};

void handle_display(oskel_app& phone, std::string_view text) {
    if (text == "HOLDING")
        ui_client_emit_event(phone, "OnHolding");
    else
        ui_client_emit_event(phone, "OnDisplay", text);
}

void handle_stop(oskel_app&, std::string_view) { stop_indication(); }

void handle_cdr(oskel_app& phone, std::string_view record) { parse_cdr(phone, record); }

// The first row that matches wins.
constexpr report reports[] = {
    {prefix, "rg", whole_line, nullptr, "OnRinging"},
    {prefix_nocase, "music", 5, nullptr, "OnMusic"},
    {whole, "bz", no_argument, nullptr, "OnBusyTone"},
    {whole, "dl", no_argument, nullptr, "OnDialTone"},
    {whole, "wt", no_argument, nullptr, "OnWaitTone"},
    {prefix_nocase, "ss", no_argument, handle_stop, "OnSS"},
    {prefix, "ci", 3, nullptr, "OnIncomingCall"},
    {whole_nocase, "idle", no_argument, nullptr, "OnIdle"},
    {prefix_nocase, "dial", no_argument, nullptr, "OnDialOut"},
    {prefix_nocase, "callstate", 10, nullptr, "OnUpdateCallInfo"},
    {prefix_nocase, "display", 8, handle_display, ""},
    {prefix_nocase, "CONF", 5, handle_conf_info, "ScreenFresh"},
    {prefix_nocase, "SCRI", whole_line, handle_scri, "ScreenFresh"},
    {prefix_nocase, "CDR", 4, handle_cdr, ""},
    {prefix_nocase, "DTMF", 5, nullptr, "OnDTMF"},
    {prefix, "D", 1, nullptr, "OnAppDial"},
    {prefix, "RSIP", 4, handle_logout_status, "ScreenFresh"},
    {prefix, "SVRD", 4, handle_login_status, "ScreenFresh"},
    {prefix, "READ", 4, handle_missed_call_readed, "ScreenFresh"},
    {whole, "LINK", no_argument, handle_network_up, "ScreenFresh"},
    {whole, "PLUG", no_argument, handle_network_up, "ScreenFresh"},
    {whole, "UNLINK", no_argument, handle_link_down, "ScreenFresh"},
    {whole, "UNPLUG", no_argument, handle_link_down, "ScreenFresh"},
    {prefix_nocase, "NETDOWN", no_argument, handle_network_down, "ScreenFresh"},
    {prefix_nocase, "NETUP", no_argument, handle_network_up, "ScreenFresh"},
    {prefix_nocase, "MWI", 3, handle_mwi, ""},
    {prefix_nocase, "LCD:", 4, handle_contrast, ""},
    {whole, "Fresh", no_argument, nullptr, "ScreenFresh"},
    {prefix, "LED", 4, handle_led, ""},
    {prefix_nocase, "T_OB_DTMF", 10, handle_dtmf_mode, ""},
    {prefix, "CONNECTED", no_argument, handle_connected, ""},
    {prefix_nocase, "LINE", 4, handle_line_status, "ScreenFresh"},
    {prefix_nocase, "dnd", 4, handle_dnd, "ScreenFresh"},
    {prefix, "PEND", 4, handle_dispatch, ""},
};

} // namespace

std::string_view chop(std::string_view text) {
    constexpr std::string_view white_space = " \t\n\v\f\r";
    text = tail(text, text.find_first_not_of(white_space));
    return text.substr(0, text.find_last_not_of(white_space) + 1);
}

void process_vum_info(oskel_app& phone, std::string_view line) {
    line = chop(line);
    dlog(0, "%s", std::string(line).c_str());

    const report* row =
        std::ranges::find_if(reports, [&](const report& r) { return r.matches(line, r.text); });
    if (row == std::end(reports))
        return;
    const std::string_view argument = tail(line, row->argument_at);
    if (row->handler)
        row->handler(phone, argument);
    if (!row->event.empty())
        ui_client_emit_event(phone, row->event, argument);
}

} // namespace oskel
