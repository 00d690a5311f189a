// The elements that do something instead of showing something, and the fragments that hold them.
#pragma once

#include "browser/browser.h"

namespace oskel {

constexpr std::string_view broken_page_text = "File.xml Error";
constexpr size_t max_name_length = 31;
constexpr size_t max_value_length = 63;
constexpr size_t max_line_length = 511;
constexpr size_t max_items = 100;

enum class visit_end {
    completed,
    departed, // an action has left the page
    refused,
};

// Hands over the children in order, until `visit` refuses one or the browser leaves the page.
template <typename Visit>
visit_end visit_children(browser& b, mxml_node_t& parent, Visit visit) {
    const unsigned departures = b.departures;
    for (mxml_node_t* const child : children(parent)) {
        if (!visit(*child))
            return visit_end::refused;
        if (b.departures != departures)
            return visit_end::departed;
    }
    return visit_end::completed;
}

// "hidden", "send", "write", "exit", "close" and the commands.
bool is_action(node_kind kind);

// Runs an action, whose failure is only logged. Any other element is out of place: the browser goes back, and
// the result is false.
bool run_or_go_back(browser& b, mxml_node_t& element);

// Runs an action or an "ext". Any other element is logged and skipped.
void run_or_skip(browser& b, mxml_node_t& element);

bool process_hidden(browser& b, mxml_node_t& element);
bool process_send(browser& b, mxml_node_t& element);
bool process_write(browser& b, mxml_node_t& element);
bool process_exit(browser& b, mxml_node_t& element);
bool process_close(browser& b, mxml_node_t& element);
bool process_cmd(browser& b, mxml_node_t& element);

// With `lines`, each method that it calls adds the text of its element as a line.
bool process_ext(browser& b, mxml_node_t& element, std::vector<std::string>* lines = nullptr);

// Runs the fragment that is registered for the event. False when that has left the page, which ends the
// event.
[[nodiscard]] bool process_exec(browser& b, std::string_view event);

// Runs the actions of a fragment, which the caller keeps alive.
bool process_common(browser& b, mxml_node_t& fragment);

} // namespace oskel
