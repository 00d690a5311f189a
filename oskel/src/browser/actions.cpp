#include "browser/actions.h"

#include <utility>

#include "browser/command.h"
#include "browser/modules.h"
#include "browser/navigation.h"
#include "browser/page_loader.h"
#include "browser/page_states.h"
#include "browser/targets.h"
#include "net/http_log.h"
#include "platform/text.h"
#include "runtime/events.h"
#include "runtime/log.h"
#include "ui/ui_output.h"

namespace oskel {
namespace {

constexpr size_t max_written_length = 255;
constexpr size_t max_farewell_length = 255;

using action_handler = bool (*)(browser&, mxml_node_t&);

action_handler handler_for(node_kind kind) {
    switch (kind) {
    case node_kind::hidden: return process_hidden;
    case node_kind::send: return process_send;
    case node_kind::write: return process_write;
    case node_kind::exit: return process_exit;
    case node_kind::close: return process_close;
    case node_kind::command: return process_cmd;
    default: return nullptr;
    }
}

// False when the element is no action.
bool run_action(browser& b, mxml_node_t& element) {
    const action_handler handler = handler_for(mxmltree_type(element));
    if (handler && !handler(b, element))
        recv_error();
    return handler != nullptr;
}

// Shows the text of an "exit" or "close" with a time-out. False when the browser is to leave at once.
bool show_farewell(browser& b, mxml_node_t& element, event_table<browser> table) {
    b.exit_code = platform::to_int(attribute(element, "code").value_or(""));
    const int timeout = platform::to_int(attribute(element, "timeout").value_or(""));
    if (timeout == 0 || !b.visible)
        return false;
    ++b.departures;
    ui_client_display(b, translated(mxmltree_gettext2(b.parameters, element, max_farewell_length)));
    ui_client_load_state(b, "EXIT", table, timeout);
    b.screen = browser_screen::farewell;
    return true;
}

bool call_method(browser& b, std::string_view module, mxml_node_t& element) {
    auto method = mxmltree_getname(element);
    if (method == "operation")
        method = attribute(element, "method");
    return method ? ext_call_method(b, module, *method, element) : recv_error(EINVAL);
}

} // namespace

bool is_action(node_kind kind) { return handler_for(kind) != nullptr; }

bool run_or_go_back(browser& b, mxml_node_t& element) {
    if (run_action(b, element))
        return true;
    recv_error(EINVAL);
    on_behalf_of(b, element, [&] { return browser_prev_page(b); });
    return false;
}

void run_or_skip(browser& b, mxml_node_t& element) {
    if (mxmltree_type(element) == node_kind::ext)
        process_ext(b, element);
    else if (!run_action(b, element))
        recv_error(EINVAL);
}

bool process_hidden(browser& b, mxml_node_t& element) {
    const auto name = attribute(element, "name");
    if (!name)
        return recv_error(EINVAL);
    httpcPushVar(b.http, platform::cut(*name, max_name_length),
                 mxmltree_gettext2(b.parameters, element, max_value_length));
    return true;
}

bool process_send(browser& b, mxml_node_t& element) {
    const auto target = attribute(element, "path");
    if (!target)
        return recv_error(EINVAL);
    return browser_send_msg({mxmltree_origin(element), b.on_users_key}, *target,
                            mxmltree_gettext2(b.parameters, element, max_value_length));
}

bool process_write(browser& b, mxml_node_t& element) {
    if (const auto path = attribute(element, "path"))
        browser_write_file({mxmltree_origin(element), b.on_users_key}, *path,
                           mxmltree_gettext2(b.parameters, element, max_written_length));
    else
        recv_error(EINVAL);
    return true;
}

bool process_exit(browser& b, mxml_node_t& element) {
    if (!show_farewell(b, element, exit_state))
        browser_exit(b);
    return true;
}

bool process_close(browser& b, mxml_node_t& element) {
    if (!show_farewell(b, element, close_state))
        browser_close(b);
    return true;
}

bool process_cmd(browser& b, mxml_node_t& element) {
    return ext_call_method(b, ext_command.name, mxmltree_getname(element).value_or(""), element);
}

bool process_ext(browser& b, mxml_node_t& element, std::vector<std::string>* lines) {
    const auto module = attribute(element, "module", "type");
    if (!module || is_simple_node(element))
        return recv_error(EINVAL);

    const visit_end end = visit_children(b, element, [&](mxml_node_t& child) {
        if (mxmltree_type(child) != node_kind::command)
            return run_or_go_back(b, child);
        if (!call_method(b, *module, child))
            return false;
        if (lines && lines->size() < max_items)
            lines->push_back(mxmltree_gettext2(b.parameters, child, max_line_length));
        return true;
    });
    return end != visit_end::refused || recv_error();
}

bool process_exec(browser& b, std::string_view event) {
    const unsigned departures = b.departures;
    const bool users_key = std::exchange(b.on_users_key, event != default_timeout_event);
    for (size_t index = 0; index < b.exec_nodes.size(); ++index) {
        const exec_node node = b.exec_nodes[index]; // a copy: the fragment may change the list
        dlog(0, "browser->events[%d]->event=%s event=%s\n", static_cast<int>(index), node.event.c_str(),
             std::string(event).c_str());
        if (node.event == event) {
            process_common(b, *node.fragment);
            break;
        }
    }
    b.on_users_key = users_key;
    return b.departures == departures;
}

bool process_common(browser& b, mxml_node_t& fragment) {
    if (is_simple_node(fragment))
        return recv_error(EINVAL);
    visit_children(b, fragment, [&](mxml_node_t& child) {
        run_or_skip(b, child);
        return true;
    });
    return true;
}

} // namespace oskel
