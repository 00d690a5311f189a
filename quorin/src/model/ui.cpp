#include "model/ui.h"

#include "model/app.h"
#include "platform/text.h"
#include "stack/uri.h"

namespace quorin {
namespace {

using platform::cut;

constexpr size_t max_ccp_message = 511;
constexpr size_t max_info_body = 255;

// The user interface may be busy for minutes while it loads a page, and anybody can send instant messages.
constexpr size_t max_queued_texts = 512;
constexpr size_t max_queued_bytes = 128 * 1024;

constexpr std::pair<line_state, std::string_view> line_state_cmd_array[] = {
    {LS_START_IN_PROGRESS, "START-IN-PROGRESS"},
    {LS_REGISTRY_FAILED, "REGISTRY-FAIL"},
    {LS_IDLE, "IDLE"},
    {LS_IDLE_ERROR, "IDLE-ERROR"},
    {LS_DIAL, "DIAL"},
    {LS_DIAL_ERROR, "DIAL-ERROR"},
    {LS_DIALING, "DIALING"},
    {LS_REMOTE_BUSY, "REMOTE-BUSY"},
    {LS_REMOTE_RINGING, "REMOTE-RINGING"},
    {LS_REMOTE_IN_PROG, "REMOTE-IN-PROG"},
    {LS_CONNECTED, "CONNECTED"},
    {LS_CALL_END, "CALL-END"},
    {LS_RINGING, "RINGING"},
    {LS_RETRIEVING, "RETRIEVING"},
    {LS_HOLDING, "HOLDING"},
    {LS_HELD, "HELD"},
    {LS_CT_DIAL, "CT-DIAL"},
    {LS_CT_WAITING, "CT-WAITING"},
    {LS_CONF_WAITING, "CONF-WAITING"},
    {LS_LOCAL_RINGING, "CT-FAILED"},
    {LS_LOCAL_CONF, "LOCAL-CONF"},
    {LS_LOGOUT, "LOGOUT"},
};

std::string_view ui_name(line_state state) {
    for (const auto& [number, name] : line_state_cmd_array) {
        if (number == state)
            return name;
    }
    return "UNKNOWN";
}

// The oldest texts go, because the newest say how things stand.
void limit_queue(klist<send_buf>& queue) {
    size_t bytes = 0;
    for (const send_buf& queued : queue)
        bytes += queued.data.size();
    while (queue.size() > max_queued_texts || bytes > max_queued_bytes) {
        LOG("\t\tui queue is full, text dropped!\n");
        bytes -= klist_pop(queue)->data.size();
    }
}

} // namespace

void line_ui_lines(line& ln, std::string_view text) {
    std::string datagram(text);
    // Not through the registry: standard input need never become writable.
    if (ln.ui_peer.empty())
        return trace("\x1b[1;36m%s\n\x1b[m", datagram.c_str());

    datagram += '\0';
    ksock_registry& sockets = app_of(ln).sockets;
    if (ksock_send(sockets, ln.ui_fd, datagram))
        limit_queue(ksock_find(sockets, ln.ui_fd)->send_queue);
}

void line_ui_cmd(line& ln, std::string_view text) { line_ui_lines(ln, one_line(text)); }

void group_ui_cmd(group& grp, std::string_view text) {
    for (line& ln : grp.lines)
        line_ui_cmd(ln, text);
}

void line_ui_say(line& ln, const ui_texts& texts) {
    if (gi_old_ui != ui_dialect::new_ui) {
        for (const std::string_view text : ui_is_reduced() ? texts.old_ui : texts.standard)
            line_ui_cmd(ln, text);
        return;
    }
    for (const std::string_view text : texts.new_ui)
        line_ui_lines(ln, text);
    ln.msg_buf = cut(std::string(texts.body.value_or(ln.msg_buf)).append(texts.more_body), max_ccp_message);
}

void group_ui_say(group& grp, const ui_texts& texts) {
    for (line& ln : grp.lines)
        line_ui_say(ln, texts);
}

std::string_view ui_greeting() {
    if (gi_old_ui == ui_dialect::new_ui)
        return "STATE CCP/1.0\nphone-state: START-IN-PROGRESS\n";
    return ui_is_reduced() ? "" : "RSIP";
}

std::string build_ccp_message(std::string_view name, std::string_view body) {
    return cut(std::string(name).append(" CCP/1.0\n").append(body).append("\n"), max_ccp_message);
}

std::string build_state_message(std::string_view state_name, std::string_view body) {
    return build_ccp_message(
        "STATE", std::string("phone-state: ").append(state_name).append("\n").append(body).append("\n"));
}

std::string build_info_message(std::string_view body) {
    return build_ccp_message("INFO", cut(body, max_info_body));
}

std::string build_register_state(std::string_view state) {
    return build_info_message(std::string("info-type: REGISTER\nstate: ").append(state).append("\n"));
}

void line_send_state(line& ln) {
    if (gi_old_ui == ui_dialect::new_ui)
        line_ui_lines(ln, build_state_message(ui_name(ln.state), std::exchange(ln.msg_buf, {})));
}

} // namespace quorin
