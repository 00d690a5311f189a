// The parts of the browser that need no connection: parameter lists, the history and documents.
#include <gtest/gtest.h>

#include "browser/bstack.h"
#include "browser/mxmltree.h"
#include "browser/url_params.h"

namespace oskel {
namespace {

TEST(url_params, a_pair_is_added_last_and_replaces_only_its_whole_name) {
    const std::array<std::string, 4> cases[] = {
        {"", "a", "1", "a=1"},
        {"a=1&b=2&c=3", "b", "9", "a=1&c=3&b=9"},
        {"a=1&b=2", "b", "9", "a=1&b=9"},
        {"/p", "x", "1", "/p?x=1"},
        {"/p?x=5", "x", "1", "/p?x=1"},
        {"/p?x=5&y=6", "x", "1", "/p?y=6&x=1"},
        {"line=1", "line2", "2", "line=1&line2=2"},
        {"line2=2", "line", "1", "line2=2&line=1"},
        {"dir=a/b?c", "x", "1", "dir=a/b?c&x=1"},
        {"a=1", "firm", "R&D", "a=1&firm=R%26D"},
    };
    for (auto [text, name, value, result] : cases) {
        url_add_param(text, name, value);
        EXPECT_EQ(text, result);
        EXPECT_EQ(url_get_param(text, name), value);
    }
    EXPECT_EQ(url_get_param("a=1", "ab"), std::nullopt);
    EXPECT_EQ(url_get_param("a=" + std::string(70, 'x'), "a"), std::string(63, 'x'));
}

TEST(url_params, a_pair_is_removed_with_one_separator) {
    std::string text = "a=1&b=2&c=3&d=4";
    EXPECT_EQ(url_del_param(text, "d"), "4");
    EXPECT_EQ(url_del_param(text, "b"), "2");
    EXPECT_EQ(url_del_param(text, "cc"), std::nullopt);
    EXPECT_EQ(text, "a=1&c=3");
    url_del_param(text, "a");
    EXPECT_EQ(text, "c=3");
    url_del_param(text, "c");
    EXPECT_EQ(text, "");
}

bstack history_of(std::string_view names) {
    bstack history;
    for (const char name : names)
        EXPECT_TRUE(bstack_push_data(history, std::string{name}, {std::string("data ") + name}));
    return history;
}

TEST(bstack, a_page_seen_before_becomes_the_top_and_a_full_history_takes_nothing) {
    bstack history = history_of("ABC");
    bstack_push_data(history, "B", {"new"});
    bstack_set_data(history, "A", {"set"});
    EXPECT_EQ(history.count, 2u);
    EXPECT_EQ(bstack_current_data(history).text, "new");
    EXPECT_EQ(bstack_pop_data(history, "")->text, "set");

    history = history_of("ABCDEFGHIJKLMNOP");
    EXPECT_FALSE(bstack_push_data(history, "Q", {}));
    EXPECT_EQ(bstack_current_name(history), "P");
}

TEST(bstack, going_back_finds_the_named_page_or_the_one_before) {
    bstack history = history_of("ABCDE");
    EXPECT_FALSE(bstack_pop_data(history, "X"));
    EXPECT_EQ(bstack_pop_data(history, "")->text, "data D");
    EXPECT_EQ(bstack_pop_data(history, "B")->text, "data B");
    EXPECT_EQ(bstack_pop_data(history, "")->text, "data A");
    EXPECT_FALSE(bstack_pop_data(history, "A"));
    EXPECT_EQ(history.count, 0u);
    EXPECT_EQ(bstack_current_name(history), "A");
}

shared_node document(const std::string& elements) {
    return mxmltree_parse("<?xml version='1.0'?>" + elements, page_origin::local);
}

TEST(mxmltree, only_a_whole_document_with_a_declaration_and_an_element_loads) {
    for (const char* elements : {"", "\n<!-- nothing -->\n", "<menu><item>a</item>", "<menu><item>a</it",
                                 "<menu", "<a></b>", "<a>x & y</a>", "<a>\xff</a>"})
        EXPECT_FALSE(document(elements)) << elements;
    EXPECT_FALSE(mxmltree_parse("<menu><item/></menu>", page_origin::local));
    EXPECT_FALSE(mxmltree_parse("<?xml?></?xml?>leaked <menu/>", page_origin::local));
    EXPECT_TRUE(mxmltree_parse("\xef\xbb\xbf<?xml version='1.0'?><menu/>", page_origin::local));
    EXPECT_FALSE(document("<a/>\xfe\xffwx")) << "read as UTF-16, a text can hide its end";
    EXPECT_FALSE(mxmltree_parse("", page_origin::local));
}

TEST(mxmltree, the_deepest_document_that_a_server_can_send_does_not_exhaust_the_stack) {
    std::string nested;
    while (nested.size() < max_page_size)
        nested += "<a>";
    EXPECT_FALSE(document(nested));
}

TEST(mxmltree, children_are_the_elements_and_know_their_kind) {
    const shared_node root =
        document("\n<!-- note --><?pi?> <menu> x <passwd/></menu><reboot/><Menu/><text/>");
    std::vector<node_kind> kinds;
    for (mxml_node_t* child : children(*root))
        kinds.push_back(mxmltree_type(*child));
    EXPECT_EQ(kinds, (std::vector{node_kind::menu, node_kind::command, node_kind::command, node_kind::text}));
    EXPECT_EQ(mxmltree_type2(*children(*root)[0]), node_kind::passwd);
}

TEST(mxmltree, the_finished_text_has_parameters_escapes_and_blanks) {
    const text_parameters parameters{"x=1&both=page", "both=variable&v=a\\nb"};
    const std::pair<const char*, const char*> cases[] = {
        {"<a>\n  two\n   words </a>", "two words"},
        {"<a>Line@(x)\\nEnd</a>", "Line1\nEnd"},
        {"<a>@(both) @(v)</a>", "page a\\nb"},
        {"<a>[@(none)@()@(xx)]</a>", "[]"},
        {"<a>@(x \\r\\t\\q\\</a>", "@(x \r\t\\q\\"},
        {"<a blank='3'>Call</a>", "   Call"},
        {"<a blank='-3'>R&amp;D</a>", "R&D"},
        {"<a blank='99'>Call</a>", "            "},
        {"<a>0123456789@(both)</a>", "0123456789pa"},
        {"<a>one <b>inner</b> two</a>", "one two"},
        {"<a> <b/>late</a>", ""},
        {"<a> <!-- note --> kept</a>", "kept"},
    };
    for (const auto& [element, text] : cases)
        EXPECT_EQ(mxmltree_gettext2(parameters, *children(*document(element))[0], 12), text) << element;
    EXPECT_EQ(mxmltree_gettext3(parameters, *children(*document("<a>@(x)\\n</a>"))[0], 12), "1\\n");
}

TEST(mxmltree, a_response_in_memory_gives_its_body_or_a_reason) {
    EXPECT_EQ(parse_mxmlbuf("HTTP/1.0 200 OK\r\nA: 1\r\n\r\nbody\r\n\r\nmore"), "body\r\n\r\nmore");
    EXPECT_EQ(parse_mxmlbuf("HTTP/1.0 200 OK\r\nA: 1"), "");
    EXPECT_EQ(parse_mxmlbuf("HTTP/1.0 404 Not Found\r\n\r\nbody"), "Not Found");
    EXPECT_EQ(parse_mxmlbuf("body"), "HTTP response error");
}

} // namespace
} // namespace oskel
