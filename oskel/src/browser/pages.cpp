#include "browser/pages.h"

#include <cstdio>

#include "browser/actions.h"
#include "browser/page_states.h"
#include "net/http_log.h"
#include "platform/text.h"
#include "ui/ui_output.h"

namespace oskel {
namespace {

constexpr size_t max_item_length = 127;
constexpr size_t max_joined_lines_length = 255;

bool add_menu_child(browser& b, page& menu, mxml_node_t& child) {
    if (mxmltree_type(child) != node_kind::item)
        return run_or_go_back(b, child);
    if (menu.items.size() == max_items)
        return too_many_items();
    menu.items.push_back(mxmltree_gettext2(b.parameters, child, max_item_length));
    return true;
}

// False when the items are too much for one message.
bool send_menu(browser& b, const page& menu) {
    const std::string_view style = attribute(*menu.element, "style").value_or("");
    if (platform::equals_nocase(style, "record"))
        return ui_client_record_menu(b, menu.items) != 0;
    if (platform::equals_nocase(style, "pbook"))
        return ui_client_pbook_menu(b, menu.items) != 0;
    return ui_client_menu(b, menu.items) != 0;
}

bool add_display_child(browser& b, page& display, mxml_node_t& child) {
    const node_kind kind = mxmltree_type(child);
    if (kind == node_kind::ext)
        process_ext(b, child, &display.items);
    else if (kind != node_kind::text)
        run_or_skip(b, child);
    else if (display.items.size() < max_items)
        display.items.push_back(mxmltree_gettext2(b.parameters, child, max_line_length));
    return true;
}

std::string display_text(const browser& b, const page& display) {
    if (is_simple_node(*display.element))
        return mxmltree_gettext2(b.parameters, *display.element, max_line_length);
    std::string text;
    for (const std::string& line : display.items)
        text.append(line).append("\r\n");
    return platform::cut(text, max_joined_lines_length);
}

} // namespace

bool process_menu(browser& b, const shared_node& element) {
    auto menu = parse_common_header(b, element);
    if (!menu || menu->timeout == 0)
        return menu.has_value();
    const visit_end end =
        visit_children(b, *element, [&](mxml_node_t& child) { return add_menu_child(b, *menu, child); });
    if (end != visit_end::completed)
        return end == visit_end::departed;

    if (b.visible && !send_menu(b, *menu))
        return too_many_items();
    b.shown = std::move(*menu);
    enter_page_state(b, b.shown.title, menu_state);
    return true;
}

bool process_display(browser& b, const shared_node& element) {
    auto display = parse_common_header(b, element);
    if (!display || display->timeout == 0)
        return display.has_value();
    const visit_end end = visit_children(
        b, *element, [&](mxml_node_t& child) { return add_display_child(b, *display, child); });
    if (end == visit_end::departed)
        return true;

    if (b.visible)
        ui_client_display(b, translated(display_text(b, *display)));
    b.shown = std::move(*display);
    enter_page_state(b, b.shown.title, display_state);
    return true;
}

std::optional<page> parse_common_header(browser& b, const shared_node& element) {
    const auto action = attribute(*element, "action");
    b.action = action.value_or("");
    if (!action && b.base_directory.empty()) {
        fputs("No Specified Path for File\n", stderr);
        return std::nullopt;
    }

    page begun;
    begun.element = element;
    begun.action = b.action;
    begun.id = platform::cut(attribute(*element, "id").value_or(""), max_name_length);
    begun.title = platform::cut(attribute(*element, "title").value_or(""), max_name_length);
    if (const auto timeout = attribute(*element, "timeout"))
        begun.timeout = platform::to_int(*timeout);
    return begun;
}

bool too_many_items() {
    fputs("Too many items\n", stderr);
    return recv_error(E2BIG);
}

void enter_page_state(browser& b, std::string_view name, event_table<browser> table) {
    if (!b.visible)
        return;
    ui_client_load_state(b, name, table, b.shown.timeout);
    b.screen = browser_screen::page;
}

} // namespace oskel
