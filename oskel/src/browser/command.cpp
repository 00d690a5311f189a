#include "browser/command.h"

#include <cstdio>

#include "browser/actions.h"
#include "browser/navigation.h"
#include "browser/url_params.h"
#include "net/http_log.h"
#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

constexpr size_t max_variables_length = 127;
constexpr size_t max_exec_nodes = 8;

bool ext_command_init(browser&, mxml_node_t*) { return true; }

bool set(browser& b, mxml_node_t* element) {
    const auto name = attribute(*element, "name", "var");
    if (!name || name->find_first_of("&=/?") != std::string_view::npos) // these would garble the list
        return recv_error(EINVAL);
    const std::string text = mxmltree_gettext2(b.parameters, *element, max_value_length);
    const std::string value(attribute(*element, "value").value_or(text));
    dlog(0, "add param(%s, %s)\n", std::string(*name).c_str(), value.c_str());

    std::string variables = b.parameters.variables;
    url_add_param(variables, *name, value);
    if (variables.size() > max_variables_length)
        return recv_error(EMSGSIZE);
    b.parameters.variables = variables;
    return true;
}

bool del(browser& b, mxml_node_t* element) {
    if (const auto name = attribute(*element, "name", "var"))
        url_del_param(b.parameters.variables, *name);
    else
        b.parameters.variables.clear();
    return true;
}

bool bind_to_event(browser& b, std::string_view event, const shared_node& fragment) {
    if (b.exec_nodes.size() == max_exec_nodes) {
        fputs("Too Many Exec Node with Event\n", stderr);
        return false;
    }
    b.exec_nodes.push_back({platform::cut(event, max_name_length), fragment});
    return true;
}

bool run_now(browser& b, const shared_node& fragment) {
    if (b.exec_depth == max_chain_steps) {
        b.error_text = broken_page_text;
        browser_error_page(b);
        return recv_error(ELOOP);
    }
    ++b.exec_depth;
    const bool ran = process_common(b, *fragment);
    --b.exec_depth;
    return ran;
}

bool exec(browser& b, mxml_node_t* element) {
    const auto url = attribute(*element, "page");
    if (!url)
        return recv_error(EINVAL);
    const shared_node fragment = on_behalf_of(b, *element, [&] { return mxmltree_load_buf(b, *url); });
    if (!fragment)
        return recv_error();
    const auto event = attribute(*element, "event");
    return event ? bind_to_event(b, *event, fragment) : run_now(b, fragment);
}

constexpr ext_method ext_command_methods[] = {
    {"init", ext_command_init},
    {"set", set},
    {"del", del},
    {"exec", exec},
};

} // namespace

const ext_module ext_command{"command", ext_command_methods};

} // namespace oskel
