// Page documents: Mini-XML trees, the kinds of their elements and their texts. Nothing here needs a browser
// or a connection.
#pragma once

#include <mxml.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oskel {

// A node together with a share in its tree. Whoever works through a document holds one, because any action
// may make the browser drop its own.
using shared_node = std::shared_ptr<mxml_node_t>;

constexpr size_t max_page_size = 128 * 1024;

// Who served a document. That decides what its actions may reach.
enum class page_origin { foreign, local };

enum class node_kind {
    words = 0, // a text node
    item,
    menu,
    display,
    edit,
    hidden,
    input,
    passwd,
    send,
    ext,
    write,
    exit,
    close,
    text,
    command, // an element of any other name
    other,   // a comment, say
};

// The root, which stands for the XML declaration. Empty unless the text is well formed and has a declaration
// and an element. A NUL ends the text.
shared_node mxmltree_parse(const std::string& text, page_origin origin);

// The same for a document that comes from `next_character`, up to EOF, when there is such a source.
shared_node mxmlLoadString2(const std::string& text, const std::function<int()>& next_character,
                            page_origin origin);

page_origin mxmltree_origin(mxml_node_t& node);

node_kind mxmltree_type(mxml_node_t& node);

// The kind of the first child; `words` when there is none.
node_kind mxmltree_type2(mxml_node_t& element);

// Nothing for a node that is no element.
std::optional<std::string_view> mxmltree_getname(mxml_node_t& node);

std::optional<std::string_view> attribute(mxml_node_t& element, std::string_view name);

// An attribute that goes by two names, of which the first wins.
std::optional<std::string_view> attribute(mxml_node_t& element, std::string_view name,
                                          std::string_view other);

// The child elements, in order, without the text and the comments between them.
std::vector<mxml_node_t*> children(mxml_node_t& element);

bool is_simple_node(mxml_node_t& element);

// The element's words, joined by single blanks.
std::string mxmltree_gettext(mxml_node_t& element);

// The two parameter lists that "@(name)" looks in, in this order.
struct text_parameters {
    std::string page;      // the query of the URL that the browser was opened with
    std::string variables; // what the pages have set
};

// The text as it is shown or sent: indented by the "blank" attribute, with "@(name)", "\r", "\n" and "\t"
// replaced, and cut to `limit`.
std::string mxmltree_gettext2(const text_parameters& parameters, mxml_node_t& element, size_t limit);

// Replaces only "@(name)".
std::string mxmltree_gettext3(const text_parameters& parameters, mxml_node_t& element, size_t limit);

// The body of a whole HTTP response with status 200, or else a text that tells why there is none.
std::string_view parse_mxmlbuf(std::string_view response);

bool safe_char(char c);

} // namespace oskel
