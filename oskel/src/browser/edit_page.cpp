#include "browser/edit_page.h"

#include <cstdio>

#include "browser/actions.h"
#include "browser/page_states.h"
#include "browser/pages.h"
#include "platform/text.h"
#include "ui/ui_output.h"

namespace oskel {
namespace {

constexpr size_t max_fields = 49;
constexpr std::string_view default_charset = "ALPHABET";

bool is_password(const edit_field& field) {
    return field.element && mxmltree_type(*field.element) == node_kind::passwd;
}

const std::string& label_of(const page& form) { return form.id.empty() ? form.title : form.id; }

std::string_view charset_of(mxml_node_t& element, std::string_view otherwise = default_charset) {
    return attribute(element, "charset").value_or(otherwise);
}

bool add_edit_child(browser& b, page& form, mxml_node_t& child) {
    const node_kind kind = mxmltree_type(child);
    if (kind != node_kind::input && kind != node_kind::passwd) {
        if (!is_action(kind))
            httpcFreeVars(b.http); // the page is about to fail
        return run_or_go_back(b, child);
    }
    if (form.fields.size() == max_fields)
        return too_many_items();
    form.fields.push_back({
        &child,
        platform::cut(attribute(child, "title", "id").value_or(label_of(form)), max_name_length),
        kind == node_kind::input ? mxmltree_gettext2(b.parameters, child, max_value_length) : "",
    });
    return true;
}

// Asks for the field being entered, and returns the prompt.
std::string send_prompt(browser& b, std::string_view charset) {
    edit_field& field = b.shown.fields[b.shown.field_index];
    if (is_password(field))
        field.value.clear();
    std::string prompt = platform::format("%s:\n%s", translated(field.label).c_str(), field.value.c_str());
    if (b.visible && is_password(field))
        ui_client_input_password(b, prompt, charset, 0);
    else if (b.visible)
        ui_client_input(b, prompt, charset, field.value.size());
    return prompt;
}

void print_fields(const page& form) {
    int slot = 0;
    const auto print = [&](const std::string& text) {
        fprintf(stderr, "browser->items[%d]=(%s)\n", ++slot, text.c_str());
    };
    for (const edit_field& field : form.fields) {
        print(field.label);
        print(is_password(field) ? "" : field.value);
    }
    print(std::to_string(form.field_index + 1));
}

} // namespace

bool process_edit(browser& b, const shared_node& element) {
    auto form = parse_common_header(b, element);
    if (!form || form->timeout == 0)
        return form.has_value();
    const visit_end end =
        visit_children(b, *element, [&](mxml_node_t& child) { return add_edit_child(b, *form, child); });
    if (end != visit_end::completed)
        return end == visit_end::departed;

    const bool is_plain = form->fields.empty();
    if (is_plain)
        form->fields.push_back(
            {nullptr, label_of(*form), mxmltree_gettext2(b.parameters, *element, max_value_length)});
    b.shown = std::move(*form);
    const std::string prompt =
        send_prompt(b, charset_of(is_plain ? *element : *b.shown.fields.front().element));
    enter_page_state(b, is_plain ? prompt : b.shown.title, edit_state);
    return true;
}

void edit_go_to_field(browser& b, size_t index) {
    b.shown.field_index = index;
    const std::string_view charset = charset_of(*b.shown.fields[index].element, charset_of(*b.shown.element));
    enter_page_state(b, send_prompt(b, charset), edit_state);
    print_fields(b.shown);
}

void edit_push_form(browser& b, std::string_view fallback_name) {
    for (const edit_field& field : b.shown.fields) {
        std::string_view name = b.shown.id;
        if (name.empty())
            name = field.element ? field.label : fallback_name;
        if (field.element)
            name = attribute(*field.element, "id").value_or(name);
        httpcPushVar(b.http, name, field.value);
    }
}

} // namespace oskel
