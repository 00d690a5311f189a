#include "browser/bstack.h"

#include "browser/url_params.h"

namespace oskel {
namespace {

// The count when no entry in use has the name.
size_t position_of(const bstack& history, std::string_view name) {
    size_t position = 0;
    while (position < history.count && history.entries[position].name != name)
        ++position;
    return position;
}

const bstack_node& top(const bstack& history) {
    return history.entries[history.count > 0 ? history.count - 1 : 0];
}

} // namespace

void bstack_clear(bstack& history) { history.count = 0; }

bool bstack_push_data(bstack& history, std::string_view name, const page_descriptor& data) {
    if (history.count == bstack::capacity)
        return false;
    const size_t position = position_of(history, name);
    history.entries[position] = {std::string(name), data};
    history.count = position + 1;
    return true;
}

void bstack_set_data(bstack& history, std::string_view name, const page_descriptor& data) {
    if (const size_t position = position_of(history, name); position < history.count)
        history.entries[position].data = data;
}

std::optional<page_descriptor> bstack_pop_data(bstack& history, std::string_view name) {
    if (history.count < 2) {
        bstack_clear(history);
        return std::nullopt;
    }
    if (const size_t position = position_of(history, name); position < history.count)
        history.count = position + 1;
    else if (name.empty())
        --history.count;
    else
        return std::nullopt;
    return top(history).data;
}

const std::string& bstack_current_name(const bstack& history) { return top(history).name; }

const page_descriptor& bstack_current_data(const bstack& history) { return top(history).data; }

int bstack_strcmp(std::string_view a, std::string_view b) {
    return last_component(a).compare(last_component(b));
}

} // namespace oskel
