#include "browser/page_events.h"

#include "browser/actions.h"
#include "browser/edit_page.h"
#include "browser/navigation.h"
#include "browser/page_states.h"
#include "browser/pages.h"
#include "net/http_log.h"
#include "platform/text.h"

namespace oskel {
namespace {

constexpr std::string_view back_link = "%back";

std::optional<std::string_view> page_attribute(const browser& b, std::string_view name) {
    return attribute(*b.shown.element, name);
}

int result_of(bool navigated) { return navigated ? handled : handler_failed; }

int go_back_unless(browser& b, bool navigated) {
    if (!navigated) {
        recv_error();
        browser_prev_page(b);
    }
    return result_of(navigated);
}

int get_or_go_back(browser& b, std::optional<std::string_view> url) {
    return result_of(url ? browser_get_page(b, url) : browser_prev_page(b));
}

int stay(browser& b, event_table<browser> table) {
    enter_page_state(b, b.shown.title, table);
    return handled;
}

bool run_escape_fragments(browser& b) { return process_exec(b, "OnEsc") && process_exec(b, "OnESCKeyPress"); }

std::optional<std::string_view> escape_link(const browser& b) {
    return attribute(*b.shown.element, "OnEsc", "OnESCKeyPress");
}

// `number` counts from 1.
mxml_node_t* find_item(mxml_node_t& menu, int number) {
    int seen = 0;
    for (mxml_node_t* const child : children(menu)) {
        if (mxmltree_type(*child) == node_kind::item && ++seen == number)
            return child;
    }
    return nullptr;
}

int complete_field(browser& b, std::string_view value, std::string_view fallback_name,
                   std::optional<std::string_view> form_target) {
    page& form = b.shown;
    form.fields[form.field_index].value = platform::cut(value, max_value_length);
    if (form.field_index + 1 < form.fields.size()) {
        edit_go_to_field(b, form.field_index + 1);
        return handled;
    }
    edit_push_form(b, fallback_name);
    return go_back_unless(b, browser_post_page(b, form_target));
}

} // namespace

int follow_event(browser& b, std::string_view event) {
    if (!process_exec(b, event))
        return handled;
    const auto url = page_attribute(b, event);
    return url ? result_of(browser_get_page(b, url)) : handled;
}

int follow_event_or_stay(browser& b, std::string_view event, event_table<browser> table) {
    if (!process_exec(b, event))
        return handled;
    const auto url = page_attribute(b, event);
    return url ? result_of(browser_get_page(b, url)) : stay(b, table);
}

int scroll(browser& b, std::string_view key, event_table<browser> table) {
    constexpr std::pair<char, std::string_view> directions[] = {
        {'u', "OnUpKeyPress"}, {'d', "OnDownKeyPress"}, {'l', "OnLeftKeyPress"}, {'r', "OnRightKeyPress"}};
    for (const auto& [letter, event] : directions) {
        if (key.starts_with(letter))
            return follow_event_or_stay(b, event, table);
    }
    return stay(b, table);
}

int escape_page(browser& b) { return run_escape_fragments(b) ? get_or_go_back(b, escape_link(b)) : handled; }

int time_out_page(browser& b) {
    if (!process_exec(b, "OnTimedOut"))
        return handled;
    const auto url = page_attribute(b, "OnTimedOut");
    const bool means_back = url == back_link && mxmltree_type(*b.shown.element) == node_kind::display;
    const shared_node page = b.shown.element;
    return on_behalf_of(b, *page, [&] { return get_or_go_back(b, means_back ? std::nullopt : url); });
}

int choose_item(browser& b, std::string_view number) {
    if (!process_exec(b, "OnMenuChoice"))
        return handled;
    const int chosen = platform::to_int(number);
    mxml_node_t* const item = find_item(*b.shown.element, chosen);
    if (!item)
        return handled;

    const std::string page_id = std::exchange(b.shown.id, {});
    if (const auto id = attribute(*item, "id"); id || !page_id.empty())
        httpcPushVar(b.http, id.value_or(page_id),
                     attribute(*item, "value").value_or(std::to_string(chosen)));

    auto link = attribute(*item, "href");
    if (!link)
        link = page_attribute(b, "href");
    if (link == back_link)
        return result_of(browser_prev_page(b));
    return go_back_unless(b, link ? browser_get_page(b, link) : browser_post_page(b, std::nullopt));
}

int press_display_key(browser& b, std::string_view key) {
    if (!process_exec(b, "OnKeyPress"))
        return handled;
    const auto url = page_attribute(b, "OnKeyPress");
    return url && !key.starts_with('A') ? result_of(browser_get_key_page(b, *url, key))
                                        : stay(b, display_state);
}

int note_typing(browser& b, std::string_view event) {
    return process_exec(b, event) ? stay(b, edit_state) : handled;
}

int accept_input(browser& b, std::string_view text) {
    return process_exec(b, "OnInput") ? complete_field(b, text, "", page_attribute(b, "OnInput")) : handled;
}

int accept_empty_input(browser& b) {
    return process_exec(b, "OnEnterKeyPress") ? complete_field(b, "", "input", std::nullopt) : handled;
}

int escape_field(browser& b) {
    if (!run_escape_fragments(b))
        return handled;
    if (b.shown.field_index > 0) {
        edit_go_to_field(b, b.shown.field_index - 1);
        return handled;
    }
    const auto url = escape_link(b);
    return url ? go_back_unless(b, browser_get_page(b, url)) : result_of(browser_prev_page(b));
}

} // namespace oskel
