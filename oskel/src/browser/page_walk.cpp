#include "browser/page_walk.h"

#include <utility>

#include "browser/actions.h"
#include "browser/edit_page.h"
#include "browser/navigation.h"
#include "browser/pages.h"
#include "net/http_log.h"

namespace oskel {
namespace {

page_result fail_walk(browser& b) {
    b.error_text = broken_page_text;
    return page_result::error_screen;
}

// Only a page can fail the walk.
bool walk_element(browser& b, const shared_node& element) {
    switch (mxmltree_type(*element)) {
    case node_kind::menu: return process_menu(b, element);
    case node_kind::display: return process_display(b, element);
    case node_kind::edit: return process_edit(b, element);
    default: run_or_skip(b, *element); return true;
    }
}

page_result walk_document(browser& b, const shared_node& root) {
    const unsigned departures = b.departures;
    const shared_node previous = b.current;
    bool failed = false;
    bool has_shown = false;
    std::string_view pending_action;

    for (mxml_node_t* const child : children(*root)) {
        const shared_node element(root, child);
        b.current = element;
        const bool succeeded = walk_element(b, element) || recv_error();
        if (b.departures != departures)
            return succeeded ? page_result::done : fail_walk(b);
        failed = failed || !succeeded;
        has_shown = has_shown || b.shown.element == element;
        pending_action = attribute(*element, "action").value_or(pending_action);
    }

    b.current = has_shown ? b.shown.element : previous;
    if (failed)
        return fail_walk(b);
    if (!has_shown && !pending_action.empty())
        on_behalf_of(b, *root, [&] { return browser_get_page(b, pending_action); });
    if (b.shown.element)
        b.action = b.shown.action; // a page that was not shown has put its own there
    return page_result::done;
}

page_result load_and_walk(browser& b, const page_descriptor& descriptor, history_mode mode) {
    ++b.departures;
    b.exec_nodes.clear();
    if (b.walk_depth > max_chain_steps) {
        recv_error(ELOOP);
        return fail_walk(b);
    }
    const loaded_page loaded = browser_load_buf(b, descriptor, mode);
    if (loaded.result != page_result::done)
        return loaded.result;

    ++b.walk_depth;
    const page_result result = walk_document(b, loaded.tree);
    --b.walk_depth;
    print_bstack(b);
    return result;
}

} // namespace

// What a page does while it loads is never the user's key, even when the fragment of a key led to it.
page_result browser_exec_buf(browser& b, const page_descriptor& descriptor, history_mode mode) {
    const bool users_key = std::exchange(b.on_users_key, false);
    const page_result result = load_and_walk(b, descriptor, mode);
    b.on_users_key = users_key;
    return result;
}

void print_bstack(const browser&) {}

} // namespace oskel
