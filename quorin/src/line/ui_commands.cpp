#include "line/ui_commands.h"

#include <algorithm>

#include "platform/text.h"
#include "sip/instant_message.h"

namespace quorin {
namespace {

using platform::tail;

// Each command gets the text that follows its prefix. An argument is a blank further on.
using command_handler = void (*)(line&, std::string_view rest);

template <line_event Event>
void post(line& ln, std::string_view) {
    line_change_state(ln, Event);
}

template <line_event Event>
void select_and_post(line& ln, std::string_view rest) {
    ln.selector = !rest.empty() && rest[0] >= '1' && rest[0] <= '4' ? rest[0] - '0' : 0;
    line_change_state(ln, Event);
}

void fax_tone_heard(line& ln, std::string_view) {
    if (ln.t38_enabled)
        line_change_state(ln, LUE_T38);
}

void process_dispatch(line& ln, std::string_view rest) {
    constexpr line_event answers[] = {LUE_DISPATCH_KEEP_HOLD, LUE_DISPATCH_KEEP_REJECT,
                                      LUE_DISPATCH_KEEP_WAIT, LUE_DISPATCH_DROP_ANSWER,
                                      LUE_DISPATCH_HOLD_ANSWER};
    const int number = platform::to_int(tail(rest, 1));
    if (gi_dispatch && number >= 1 && number <= std::ssize(answers))
        line_change_state(ln, answers[number - 1]);
}

// Without the blank that stands for the command's newline.
void set_rpid_name(line& ln, std::string_view rest) {
    const std::string_view name = tail(rest, 1);
    ln.rpid_name = name.substr(0, name.size() - 1);
}

void report_hardware(line& ln, std::string_view rest) {
    line_change_state(ln, rest.starts_with('F') ? LUE_HW_FAIL : LUE_HW_OK);
}

constexpr std::pair<std::string_view, command_handler> commands[] = {
    {"hd", post<LUE_HOOK_ON>},
    {"hu", post<LUE_HOOK_OFF>},
    {"hf", select_and_post<LUE_HOOK_FLASH>},
    {"ssack", [](line&, std::string_view) {}},
    {":hold", post<LUE_HOLD>},
    {":transfer", post<LUE_TRANSFER>},
    {":conf", post<LUE_CONF>},
    {":logout", post<LUE_LOGOUT>},
    {":login", post<LUE_LOGIN>},
    {":btransfer", post<LUE_BLIND_TRANSFER>},
    {":retrieve", select_and_post<LUE_RETRIEVE>},
    {"ced", fax_tone_heard},
    {"DISPATCH", process_dispatch},
    {"MSG", [](line& ln, std::string_view rest) { alias_message(ln, tail(rest, 1)); }},
    {"NTF", [](line& ln, std::string_view rest) { alias_notify(ln, tail(rest, 1)); }},
    {"DND", post<LUE_DND>},
    {"RPID", set_rpid_name},
    {"HW", report_hardware},
    {"mdebug", [](line&, std::string_view) { gi_mdebug_p = true; }},
};

} // namespace

void line_ui_command(line& ln, std::string text) {
    if (!text.starts_with("MSG") && text.find('\n') != std::string::npos) {
        LOG("\t\tremove \\n\n");
        std::ranges::replace(text, '\n', ' ');
    }
    LOG("\n\treceive ui: %s\n", text.c_str());
    for (const auto& [prefix, handler] : commands) {
        if (text.starts_with(prefix))
            return handler(ln, tail(text, prefix.size()));
    }
    if (text.empty())
        return;
    ln.input = std::move(text);
    line_change_state(ln, LUE_INPUT);
}

} // namespace quorin
