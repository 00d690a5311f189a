/*
 * Tells the user interface about calls: who the peer is, which calls are pending, and how a call
 * ended or was missed. Depending on gi_mul_svr and gi_mul_num, a message also names a line key
 * that stands for the call's account or binding. A record is filled first and then written in two
 * forms that go out together, of which only the standard one carries the line key.
 */
#include "model/call_report.h"

#include "model/ui.h"
#include "platform/text.h"
#include "stack/uri.h"

namespace quorin {
namespace {

using platform::format;

constexpr size_t max_display_name = 255;

int line_key_of(const alias& account) { return account.i_id - 1; }

// With either option on, the call must have been through call_bind. Account 1 is key 0 with
// gi_mul_svr, while binding 0 is key 1 with gi_mul_num.
std::optional<int> line_key_of(const call& c) {
    if (gi_mul_svr)
        return line_key_of(*c.account);
    return gi_mul_num ? std::optional(c.binding->id + 1) : std::nullopt;
}

void report_line_key(call& c, const char* state, const std::string& number) {
    if (const auto key = line_key_of(c))
        line_ui_cmd(line_of(c), format("LINE%d %s %s", *key, state, number.c_str()));
}

void show_pending_call(call& c) {
    report_line_key(c, c.kind == CALL_WAITING ? "INCOMING" : "PENDING", call_get_user_name(c));
}

void send_record(line& ln, std::optional<int> line_id, const call_record& record) {
    line_ui_say(ln, {.standard = {build_cdr_1(line_id, record)}, .new_ui = {build_cdr(record)}});
}

// The name that its caller gave, or else the peer's user.
std::string call_get_number(const call& c) {
    return c.caller_name.empty() ? call_get_user_name(c) : one_line(c.caller_name);
}

// It ends now.
call_record call_end_record(call& c) {
    call_record record{.incoming = c.dialog && c.dialog->type == CALLEE,
                       .number = call_get_number(c),
                       .name = call_get_display_name(c)};
    // A call that was never answered has no start time to measure from, so these two fields keep
    // their defaults.
    if (c.answered) {
        c.end_time = platform::wall_time();
        record.start = c.start_time;
        record.duration = c.end_time - c.start_time;
    }
    return record;
}

} // namespace

std::string call_get_user_name(const call& c) {
    return c.dialog ? one_line(user_of(c.dialog->remote_uri)) : "";
}

std::string call_get_display_name(const call& c) {
    const std::string name = c.dialog ? unquoted_display_name(c.dialog->remote_uri) : "";
    return one_line(platform::cut(name, max_display_name));
}

std::string line_get_user_name(const line& ln) {
    const call* c = ln.current_call.get();
    // Before there is a dialog, the number is the one that was dialled on the line.
    return c && c->dialog ? call_get_number(*c) : one_line(ln.dialled);
}

std::string line_get_display_name(const line& ln) {
    return ln.current_call ? call_get_display_name(*ln.current_call) : "";
}

// Only meaningful after call_start, as start_time is 0 until then.
long long call_duration(const call& c) { return platform::wall_time() - c.start_time; }

std::optional<int> get_line_id(const line& ln) {
    // The line's own account decides here, so there can be a key without a current call.
    if (gi_mul_svr)
        return ln.account ? std::optional(line_key_of(*ln.account)) : std::nullopt;
    return ln.current_call ? line_key_of(*ln.current_call) : std::nullopt;
}

std::string with_line_id(std::optional<int> line_id, std::string_view number) {
    // Nothing separates the two: key 2 and number 555 give "#2555".
    return (line_id ? format("#%d", *line_id) : "").append(number);
}

void report_used_alias_state(line& ln, const char* state, const std::string& number) {
    if (ln.current_call)
        report_line_key(*ln.current_call, state, number);
}

void line_show_pending_call(line& ln) {
    if (ln.calls.empty()) {
        line_ui_say(ln, {.standard = {"SCRI", "LED:OFF"}, .more_body = "pending: \n"});
        if (gi_mul_svr || gi_mul_num)
            line_ui_cmd(ln, "LINEX NOPEND");
    } else if (gi_pending_lbc) {
        // The command that reports no pending calls goes first, so that the calls sent after it
        // stand.
        line_ui_cmd(ln, "LINEX NOPEND");
        for (call& c : ln.calls)
            show_pending_call(c);
    } else {
        // Without gi_pending_lbc only the first of the line's other calls is named, however many
        // there are.
        const std::string user = call_get_user_name(*ln.calls.begin());
        line_ui_say(ln, {.standard = {"SCRI " + user + " pending", "LED:ON"},
                         .more_body = "pending: " + user + "\n"});
    }
}

call_record line_end_record(line& ln) {
    call_record record = ln.current_call ? call_end_record(*ln.current_call) : call_record{};
    // Replaces the number from the call, so that a call that ends before it has a dialog is
    // recorded under what was dialled.
    record.number = line_get_user_name(ln);
    return record;
}

// Within the record's quotes, the user interface reads a quote with a slash after it as part of the name.
std::string build_cdr_1(std::optional<int> line_id, const call_record& record) {
    // The name Al "Bo" goes out as Al "/Bo"/ between the record's own quotes.
    return format("CDR %s %s \"%s\" %lld %lld", record.incoming ? "I" : "O",
                  with_line_id(line_id, record.number).c_str(),
                  platform::replace_all(record.name, "\"", "\"/").c_str(), record.start, record.duration);
}

std::string build_cdr(const call_record& record) {
    return build_info_message("info-type: CDR\n" + cdr_fields(record));
}

std::string cdr_fields(const call_record& record) {
    return format("direction: %s\nnumber: %s\nname: %s\nstart: %lld\nduration: %lld\n",
                  record.incoming ? "IN" : "OUT", record.number.c_str(), record.name.c_str(), record.start,
                  record.duration);
}

void line_send_record(line& ln) { send_record(ln, get_line_id(ln), line_end_record(ln)); }

void call_send_record(call& c) { send_record(line_of(c), line_key_of(c), call_end_record(c)); }

void call_send_missed_record(call& c) {
    // A missed call gets no times, and its key is given only with gi_mul_svr, not for gi_mul_num
    // alone.
    send_record(line_of(c), gi_mul_svr ? line_key_of(c) : std::nullopt,
                {.incoming = true, .number = call_get_user_name(c), .name = call_get_display_name(c)});
}

} // namespace quorin
