#include "sip/other_requests.h"

#include <ctime>

#include "model/ui.h"
#include "platform/text.h"
#include "sip/call_events.h"
#include "sip/call_requests.h"
#include "sip/respond.h"

namespace quorin {
namespace {

using platform::after;
using platform::before;
using platform::format;
using platform::starts_with_nocase;
using platform::trim;

constexpr size_t max_numbered_message = 1023;

// The account with the number in the Request-URI.
alias* addressed_account(transaction& trans) {
    const std::string_view user = user_of(trans.request().req_uri);
    alias* account = user.empty() ? nullptr : phone_search_alias_by_user(phone_of(trans), user);
    if (!account)
        LOG("\t\t%s\n", user.empty() ? "user name not found!" : "no group match the user name!");
    return account;
}

line& first_line_of(alias& account) { return *group_of(account).lines.begin(); }

// Message waiting.

struct message_summary {
    std::optional<bool> waiting;
    int count = -1; // of new messages; negative when it is not given
};

message_summary parse_message_summary(std::string_view body) {
    std::vector<std::string_view> body_lines =
        platform::split(platform::tail(body, body.find_first_not_of(" \t\r\n")), '\n');
    body_lines.pop_back(); // it has no end
    message_summary summary;
    for (const std::string_view body_line : body_lines) {
        const std::string_view value = trim(after(body_line, ':'));
        if (starts_with_nocase(body_line, "Messages-Waiting")) {
            summary.waiting = starts_with_nocase(value, "yes");
        } else if (starts_with_nocase(body_line, "Voice-Message") ||
                   starts_with_nocase(body_line, "Voicemail")) {
            summary.count = value.find('/') != std::string_view::npos ? platform::to_int(value) : -1;
            break;
        }
    }
    LOG("\n\tmsg count: %d\n", summary.count);
    return summary;
}

// Empty when there is nothing to tell.
std::string mwi_text(const message_summary& summary, bool counts_are_wanted) {
    if (summary.count > 0)
        return counts_are_wanted ? format("MWI%d", summary.count) : "";
    if (summary.count == 0 || summary.waiting == false)
        return "MWI";
    return summary.waiting ? "MWI1" : "";
}

void process_notify_for_message_summary(transaction& trans, const osip_message_t& notify) {
    const std::string text =
        mwi_text(parse_message_summary(body_of(notify).value_or("")), phone_of(trans).mwi);
    alias* account = addressed_account(trans);
    if (account && !text.empty())
        line_ui_say(first_line_of(*account),
                    {.standard = {(gi_mul_svr ? format("LINE%d ", account->i_id - 1) : "") + text}});
}

int64_t local_time() {
    const auto now = static_cast<time_t>(platform::wall_time());
    tm parts{};
    localtime_r(&now, &parts);
    return now + parts.tm_gmtoff;
}

// Instant messages.

int line_key_for(const osip_message_t& message, const alias& account) {
    if (gi_mul_svr)
        return account.i_id - 1;
    const contact* binding = alias_get_contact_by_user(account, user_of(message.to));
    return binding ? binding->id + 1 : 1;
}

std::string_view get_mid(const osip_message_t& message) {
    return find_header(message, "Message-ID").value_or("0");
}

bool message_process(transaction& trans, const osip_message_t& message) {
    alias* account = addressed_account(trans);
    const auto body = body_of(message);
    if (!account || !body)
        return false;
    const std::string fields = one_line(user_of(message.from)) + " " + one_line(get_mid(message)) + " " +
                               std::string(before(*body, '\0'));
    if (gi_mul_svr || gi_mul_num)
        line_ui_lines(
            first_line_of(*account),
            platform::cut(format("MSG#%d ", line_key_for(message, *account)) + fields, max_numbered_message));
    else
        line_ui_lines(first_line_of(*account), "MSG " + fields);
    respond_tagged(trans, 200);
    return true;
}

std::string_view event_of(const osip_message_t& notify) {
    return trim(before(find_header(notify, "event").value_or(""), ';'));
}

} // namespace

void nist_options_received(transaction& trans, osip_message_t& options) {
    alias* account = addressed_account(trans);
    if (!account)
        return respond_tagged(trans, user_of(options.req_uri).empty() ? 400 : 404);
    sip_message response = tagged_response(trans, 200);
    if (response) {
        set_contact(*response, group_of(*account));
        add_header(*response, "Allow", allowed_methods);
    }
    respond(trans, std::move(response));
}

bool nist_notify_is_answered(const osip_message_t& notify) {
    return platform::equals_nocase(event_of(notify), "refer") ||
           platform::equals_nocase(event_of(notify), "message-summary");
}

void nist_notify_received(transaction& trans, osip_message_t& notify) {
    const std::string_view event = event_of(notify);
    if (platform::equals_nocase(event, "refer")) {
        respond_tagged(trans, 200);
        process_notify_for_refer(trans, notify);
    } else if (platform::equals_nocase(event, "message-summary")) {
        sip_message response = build_response_msg(notify, phone_of(trans), 200);
        if (response)
            add_header(*response, "Date", date_text(local_time()));
        respond(trans, std::move(response));
        process_notify_for_message_summary(trans, notify);
    }
}

bool nist_unknown_is_answered(const osip_message_t& request) {
    return method_of(request).starts_with("REFER") || method_of(request).starts_with("MESSAGE");
}

void nist_unknown_request_received(transaction& trans, osip_message_t& request) {
    const std::string_view method = method_of(request);
    if ((method.starts_with("REFER") && !refer_process(trans, request)) ||
        (method.starts_with("MESSAGE") && !message_process(trans, request)))
        respond_tagged(trans, 400);
}

} // namespace quorin
