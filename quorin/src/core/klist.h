// The list that owns the agent's records. An element stays where it is in memory while it moves from list to
// list, and a range-for survives any change but the removal of the element that it stands on.
#pragma once

#include <algorithm>
#include <list>
#include <memory>
#include <utility>

#include "core/log.h"

namespace quorin {

enum klist_kind { KLIST_UNSORTED, KLIST_ASCENDING, KLIST_DESCENDING };

// `Compare(element, key)` gives 1 when the element orders after the key, -1 when before, and 0 for a match.
// Only sorted lists, and those searched by key, need one.
template <typename T, klist_kind Kind = KLIST_UNSORTED, auto Compare = nullptr>
struct klist {
    using element = T;
    using node_list = std::list<std::unique_ptr<T>>;
    static constexpr klist_kind kind = Kind;
    static constexpr auto compare = Compare;

    struct iterator {
        typename node_list::const_iterator node;
        T& operator*() const { return **node; }
        void operator++() { ++node; }
        bool operator==(const iterator&) const = default;
    };

    iterator begin() const { return {nodes.begin()}; }
    iterator end() const { return {nodes.end()}; }
    size_t size() const { return nodes.size(); }
    bool empty() const { return nodes.empty(); }

    node_list nodes;
};

template <typename List>
using element_of = typename List::element;

template <typename List>
using owned_by = std::unique_ptr<element_of<List>>;

// Adding. Each gives the element back.

template <typename List>
element_of<List>& klist_push(List& list, owned_by<List> element) {
    static_assert(List::kind == KLIST_UNSORTED);
    return *list.nodes.emplace_front(std::move(element));
}

template <typename List>
element_of<List>& klist_push_back(List& list, owned_by<List> element) {
    static_assert(List::kind == KLIST_UNSORTED);
    trace("push!\n");
    return *list.nodes.emplace_back(std::move(element));
}

// After all the elements that are equal to it.
template <typename List>
element_of<List>& klist_insert(List& list, owned_by<List> element) {
    static_assert(List::kind != KLIST_UNSORTED);
    constexpr int direction = List::kind == KLIST_ASCENDING ? 1 : -1;
    const auto place = std::find_if(list.nodes.begin(), list.nodes.end(), [&](const auto& other) {
        return direction * List::compare(*other, *element) == 1;
    });
    if (place == list.nodes.begin())
        log_plain("insert at head \n");
    return **list.nodes.insert(place, std::move(element));
}

// Looking. Each gives null when there is no such element; `matches(element)` gives a bool.

template <typename List>
element_of<List>* klist_first(const List& list) {
    return list.empty() ? nullptr : list.nodes.front().get();
}

template <typename List>
element_of<List>* klist_last(const List& list) {
    return list.empty() ? nullptr : list.nodes.back().get();
}

template <typename List>
element_of<List>* klist_search_ex(const List& list, auto matches) {
    for (auto& element : list) {
        if (matches(element))
            return &element;
    }
    return nullptr;
}

template <typename List>
element_of<List>* klist_search(const List& list, const auto& key) {
    return klist_search_ex(list, [&](const auto& element) { return List::compare(element, key) == 0; });
}

template <typename List>
element_of<List>* klist_next(const List& list, const element_of<List>& element) {
    const element_of<List>* previous = nullptr;
    return klist_search_ex(list,
                           [&](const auto& other) { return std::exchange(previous, &other) == &element; });
}

// Stops at the first element for which `step` gives false, and then gives false itself.
template <typename List>
bool klist_do(const List& list, auto step) {
    return !klist_search_ex(list, [&](auto& element) { return !step(element); });
}

// Taking out. An element is off the list before it dies, so its destructor may look at the list.

template <typename List>
owned_by<List> klist_remove_get(List& list, auto matches) {
    const auto node =
        std::find_if(list.nodes.begin(), list.nodes.end(), [&](auto& other) { return matches(*other); });
    if (node == list.nodes.end())
        return nullptr;
    owned_by<List> element = std::move(*node);
    list.nodes.erase(node);
    return element;
}

// This very element.
template <typename List>
owned_by<List> klist_take(List& list, const element_of<List>* element) {
    return klist_remove_get(list, [element](const auto& other) { return &other == element; });
}

// Puts another element in the place of this one, which must be on the list.
template <typename List>
owned_by<List> klist_replace(List& list, const element_of<List>& element, owned_by<List> other) {
    const auto node = std::find_if(list.nodes.begin(), list.nodes.end(),
                                   [&](const auto& listed) { return listed.get() == &element; });
    return std::exchange(*node, std::move(other));
}

template <typename List>
owned_by<List> klist_pop(List& list) {
    return klist_take(list, klist_first(list));
}

template <typename List>
owned_by<List> klist_pop_back(List& list) {
    return klist_take(list, klist_last(list));
}

template <typename List>
bool klist_delete_ex(List& list, auto matches) {
    return klist_remove_get(list, matches) != nullptr;
}

template <typename List>
bool klist_delete(List& list, const auto& key) {
    return klist_take(list, klist_search(list, key)) != nullptr;
}

template <typename List>
void klist_destroy(List& list) {
    while (klist_pop(list))
        continue;
}

} // namespace quorin
