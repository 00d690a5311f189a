#include "browser/mxmltree.h"

#include <algorithm>
#include <cstdio>

#include "browser/url_params.h"
#include "net/httpc.h"
#include "platform/text.h"

namespace oskel {
namespace {

constexpr size_t max_param_name_length = 31;

constexpr std::pair<std::string_view, node_kind> element_kinds[] = {
    {"item", node_kind::item},     {"menu", node_kind::menu},     {"display", node_kind::display},
    {"edit", node_kind::edit},     {"hidden", node_kind::hidden}, {"input", node_kind::input},
    {"passwd", node_kind::passwd}, {"send", node_kind::send},     {"ext", node_kind::ext},
    {"write", node_kind::write},   {"exit", node_kind::exit},     {"close", node_kind::close},
    {"text", node_kind::text},
};

struct replacement {
    size_t length; // of what it stands for
    std::string text;
};

std::optional<replacement> escape_at(std::string_view text) {
    constexpr std::pair<std::string_view, const char*> escapes[] = {
        {"\\r", "\r"}, {"\\n", "\n"}, {"\\t", "\t"}};
    for (const auto& [written, meant] : escapes) {
        if (text.starts_with(written))
            return replacement{written.size(), meant};
    }
    return std::nullopt;
}

std::optional<replacement> parameter_at(std::string_view text, const text_parameters& parameters) {
    constexpr std::string_view opening = "@(";
    const size_t closing = text.starts_with(opening) ? text.find(')') : std::string_view::npos;
    if (closing == std::string_view::npos)
        return std::nullopt;

    const std::string_view name = text.substr(opening.size(), closing - opening.size());
    if (name.empty() || name.size() > max_param_name_length)
        return replacement{closing + 1, ""};
    auto value = url_get_param(parameters.page, name);
    if (!value)
        value = url_get_param(parameters.variables, name);
    return replacement{closing + 1, value.value_or("")};
}

enum class escapes { kept, replaced };

std::string expand(std::string_view raw, const text_parameters& parameters, escapes mode, size_t limit) {
    std::string text;
    while (!raw.empty() && text.size() < limit) {
        auto found = parameter_at(raw, parameters);
        if (!found && mode == escapes::replaced)
            found = escape_at(raw);
        text += found ? found->text : raw.substr(0, 1);
        raw.remove_prefix(found ? found->length : 1);
    }
    return platform::cut(text, limit);
}

std::string_view word_of(mxml_node_t* node) {
    // Asked for the text of an element, the library would answer with that of its first child.
    return mxmlGetType(node) == MXML_TEXT ? platform::or_empty(mxmlGetText(node, nullptr)) : "";
}

bool begins_with_declaration(std::string_view text) {
    constexpr std::string_view byte_order_mark = "\xef\xbb\xbf";
    return text.substr(text.starts_with(byte_order_mark) ? byte_order_mark.size() : 0).starts_with("<?xml");
}

// The library takes a top-level tag that breaks off for an empty element.
bool ends_inside_tag(std::string_view text) {
    const size_t bracket = text.find_last_of("<>");
    return bracket != std::string_view::npos && text[bracket] == '<';
}

// These two bytes are never UTF-8. Wherever they stand, the library would switch to UTF-16 and could read on
// past the end of the text.
bool has_utf16_mark(std::string_view text) {
    return text.find_first_of("\xfe\xff") != std::string_view::npos;
}

} // namespace

shared_node mxmltree_parse(const std::string& text, page_origin origin) {
    const std::string_view document = platform::before(text, '\0');
    if (!begins_with_declaration(document) || ends_inside_tag(document) || has_utf16_mark(document))
        return nullptr;

    // The library leaks whatever follows the end of the root, and lets "</?xml?>" end a declaration. So the
    // root is one of ours, with a name that no document can spell.
    shared_node root(mxmlNewElement(nullptr, "?xml \x01?"), mxmlDelete);
    if (!mxmlLoadString(root.get(), text.c_str(), MXML_TEXT_CALLBACK) || is_simple_node(*root))
        return nullptr;
    if (origin == page_origin::local)
        mxmlSetUserData(root.get(), root.get());
    return root;
}

shared_node mxmlLoadString2(const std::string& text, const std::function<int()>& next_character,
                            page_origin origin) {
    if (!next_character)
        return mxmltree_parse(text, origin);
    std::string collected;
    for (int c = 0; collected.size() <= max_page_size && (c = next_character()) != EOF;)
        collected += static_cast<char>(c);
    return collected.size() <= max_page_size ? mxmltree_parse(collected, origin) : nullptr;
}

// The root of a local document is the only node with user data.
page_origin mxmltree_origin(mxml_node_t& node) {
    for (mxml_node_t* above = &node; above; above = mxmlGetParent(above)) {
        if (mxmlGetUserData(above))
            return page_origin::local;
    }
    return page_origin::foreign;
}

node_kind mxmltree_type(mxml_node_t& node) {
    const auto name = mxmltree_getname(node);
    if (!name)
        return mxmlGetType(&node) == MXML_TEXT ? node_kind::words : node_kind::other;
    for (const auto& [known, kind] : element_kinds) {
        if (known == *name)
            return kind;
    }
    return node_kind::command;
}

node_kind mxmltree_type2(mxml_node_t& element) {
    const auto elements = children(element);
    return elements.empty() ? node_kind::words : mxmltree_type(*elements.front());
}

std::optional<std::string_view> mxmltree_getname(mxml_node_t& node) {
    // To the library, comments, CDATA and processing instructions are elements too.
    const char* name = mxmlGetElement(&node);
    if (!name || *name == '!' || *name == '?')
        return std::nullopt;
    return name;
}

std::optional<std::string_view> attribute(mxml_node_t& element, std::string_view name) {
    if (const char* value = mxmlElementGetAttr(&element, std::string(name).c_str()))
        return value;
    return std::nullopt;
}

std::optional<std::string_view> attribute(mxml_node_t& element, std::string_view name,
                                          std::string_view other) {
    const auto value = attribute(element, name);
    return value ? value : attribute(element, other);
}

std::vector<mxml_node_t*> children(mxml_node_t& element) {
    std::vector<mxml_node_t*> elements;
    for (mxml_node_t* child = mxmlGetFirstChild(&element); child; child = mxmlGetNextSibling(child)) {
        if (mxmltree_getname(*child))
            elements.push_back(child);
    }
    return elements;
}

bool is_simple_node(mxml_node_t& element) { return children(element).empty(); }

std::string mxmltree_gettext(mxml_node_t& element) {
    mxml_node_t* const first = mxmlGetFirstChild(&element);
    const bool opens_with_indented_child =
        mxmlGetType(first) == MXML_TEXT && word_of(first).empty() && !is_simple_node(element);
    if (opens_with_indented_child)
        return {};

    std::string text;
    for (mxml_node_t* child = first; child; child = mxmlGetNextSibling(child)) {
        if (const std::string_view word = word_of(child); !word.empty())
            text.append(text.empty() ? "" : " ").append(word);
    }
    return text;
}

std::string mxmltree_gettext2(const text_parameters& parameters, mxml_node_t& element, size_t limit) {
    const int wanted = platform::to_int(attribute(element, "blank").value_or(""));
    const size_t blanks = std::min(static_cast<size_t>(std::max(wanted, 0)), limit);
    return std::string(blanks, ' ') +
           expand(mxmltree_gettext(element), parameters, escapes::replaced, limit - blanks);
}

std::string mxmltree_gettext3(const text_parameters& parameters, mxml_node_t& element, size_t limit) {
    return expand(mxmltree_gettext(element), parameters, escapes::kept, limit);
}

std::string_view parse_mxmlbuf(std::string_view response) {
    if (!response.starts_with("HTTP/"))
        return "HTTP response error";
    const std::string_view status = platform::after(platform::before(response, '\n'), ' ');
    if (platform::to_int(status) != http_ok)
        return platform::trim(platform::after(status, ' '));
    while (!platform::before(platform::before(response, '\n'), '\r').empty())
        response = platform::after(response, '\n');
    return platform::after(response, '\n');
}

bool safe_char(char c) { return (c >= ' ' && c <= '~') || c == '\t' || c == '\n' || c == '\r'; }

} // namespace oskel
