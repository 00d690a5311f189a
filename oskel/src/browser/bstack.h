// The page history that "back" walks through.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "browser/mxmltree.h"

namespace oskel {

// Names a document: "URL:GET:" or "URL:POST:" and a URL, or else the document's own text.
struct page_descriptor {
    std::string text;
    page_origin origin = page_origin::foreign; // of a document given as text
};

struct bstack_node {
    std::string name; // the page's path
    page_descriptor data;
};

// Entries beyond the count keep their names: the first one is where an error leads back to.
struct bstack {
    static constexpr size_t capacity = 16;

    std::array<bstack_node, capacity> entries;
    size_t count = 0;
};

void bstack_clear(bstack& history);

// A page that is in the history already becomes the top again. Fails when the history is full.
bool bstack_push_data(bstack& history, std::string_view name, const page_descriptor& data);

void bstack_set_data(bstack& history, std::string_view name, const page_descriptor& data);

// Goes back to the named page, or one page for an empty name. Nothing when the name is not in the history,
// and when there is no page to go back to, which also empties the history.
std::optional<page_descriptor> bstack_pop_data(bstack& history, std::string_view name);

// Of the top entry, or of the first when the history is empty.
const std::string& bstack_current_name(const bstack& history);
const page_descriptor& bstack_current_data(const bstack& history);

// Compares the last components of two paths, as strcmp would.
int bstack_strcmp(std::string_view a, std::string_view b);

} // namespace oskel
