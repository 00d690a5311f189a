#include "browser/navigation.h"

#include "browser/page_walk.h"
#include "browsing.h"
#include "platform/text.h"

namespace oskel {
namespace {

using testing::SizeIs;

using navigation = browsing;

// A page of this size is not kept in the history, but fetched again.
const std::string padding = "<!--" + std::string(1024, '.') + "-->";

TEST_F(navigation, a_url_is_completed_from_the_default_page_and_its_query_stays_in_the_browser) {
    const auto other = browser_create("", 80, "127.0.0.1:80/p/main.xml");
    landing("main");
    page("sub", "<display>@(id) @(more)</display>");

    ASSERT_TRUE(browser_show(*other, "sub%3Fid=a+b"));
    ASSERT_TRUE(browser_add_param(*other, "more", "c"));
    EXPECT_FALSE(browser_add_param(*other, "long", std::string(45, 'x')));
    ASSERT_TRUE(browser_get_page(*other, "sub.xml"));
    ASSERT_TRUE(browser_show(*other, ""));
    EXPECT_EQ(ui.take(), (texts{"T:a b ", "T:a b c", "T:main"}));
    EXPECT_EQ(web.take(), (texts{"GET /p/sub.xml", "GET /p/sub.xml", "GET /p/main.xml"}));
    EXPECT_EQ(ui.connections(), std::vector{1});
}

TEST_F(navigation, a_url_that_cannot_be_opened_leaves_the_browser_closed) {
    for (const std::string& url :
         texts{"", "main", "host:0/p/main", "/" + std::string(123, 'x'), "/p/main?" + std::string(64, 'x')}) {
        EXPECT_FALSE(browser_show(b, url)) << url;
        EXPECT_TRUE(is_closed());
    }
    EXPECT_EQ(web.take(), texts{});
}

TEST_F(navigation, a_first_page_without_a_screen_does_not_keep_the_keys) {
    EXPECT_EQ(show("<set name='a' value='1'/>"), texts{});
    EXPECT_TRUE(is_closed());
}

TEST_F(navigation, without_a_screen_the_actions_still_run) {
    page("main", "<menu><set name='a'>@(a)x</set><item>One</item></menu><close timeout='5'>Bye</close>");
    EXPECT_TRUE(browser_hide(b, "/p/main"));
    ui.stop_listening();
    EXPECT_TRUE(browser_show(b, "/p/main"));
    EXPECT_EQ(b.parameters.variables, "a=xx");
    EXPECT_EQ(ui.take(), texts{});
    EXPECT_FALSE(b.connection_open);
}

TEST_F(navigation, back_shows_small_pages_from_memory_and_fetches_the_others_again) {
    web.page("/q/large.xml", "<menu id='n' action='/r/saved.xml'><item>Large</item></menu>" + padding);
    web.page("/r/saved.xml", "<display OnEnterKeyPress='last.xml'>Saved</display>" + padding);
    web.page("/r/last.xml", "<display>Last</display>");
    web.page("/q/small.xml", "<display OnEnterKeyPress='/p/end.xml'>Small</display>");
    landing("end");
    landing("near");
    start_at("<menu><item href='/q/large.xml'>A</item><item href='near.xml'>B</item>"
             "<item href='/q/small.xml'>C</item></menu>");

    EXPECT_EQ(press("3SBB2B"), (texts{"T:Small", "T:end", "T:Small", "M:A\nB\nC", "T:near", "M:A\nB\nC"}));
    EXPECT_EQ(web.take(), (texts{"GET /q/small.xml", "GET /p/end.xml", "GET /p/near.xml"}));

    EXPECT_EQ(press("11SBB"), (texts{"M:Large", "T:Saved", "T:Last", "T:Saved", "M:Large"}));
    EXPECT_EQ(web.take(), (texts{"GET /q/large.xml", "POST /r/saved.xml n=1", "GET /r/last.xml",
                                 "GET /r/saved.xml", "GET /q/large.xml"}));
}

TEST_F(navigation, back_goes_where_the_action_says) {
    page("a", "<display OnEnterKeyPress='b.xml'>a</display>");
    page("b", "<display OnEnterKeyPress='c.xml' action='elsewhere.xml'>b</display>");
    page("c", "<display action='/p/main.xml'>c</display>");
    landing("elsewhere");
    start_at("<display OnEnterKeyPress='a.xml'>main</display>");

    EXPECT_EQ(press("SSSB").back(), "T:main");
    EXPECT_EQ(press("SSB").back(), "T:elsewhere");
}

TEST_F(navigation, back_from_the_first_page_leaves_unless_the_action_names_a_page) {
    landing("exit");
    for (const std::string action : {"", "action='/p/exit'", "action='close'", "action='/p/other.xml'"}) {
        start_at("<display " + action + ">main</display>");
        EXPECT_EQ(press(esc_key), texts{}) << action;
        EXPECT_TRUE(is_closed());
    }
    start_at("<display action='/p/exit.xml'>main</display>");
    EXPECT_EQ(press(esc_key), texts{"T:exit"});
    start_at("<display action='main.xml'>main</display>");
    EXPECT_EQ(press(esc_key), texts{"T:main"});
}

TEST_F(navigation, without_the_filter_exit_ends_the_program_and_close_does_not) {
    b.exit_filter = false;
    start_at("<display action='close'/>");
    press(esc_key);
    EXPECT_TRUE(is_closed());
    EXPECT_EXIT(browser_exec_buf(b, {"<?xml version='1.0'?><exit code='7'/>"}, history_mode::untouched),
                testing::ExitedWithCode(7), "browser exit: default_page\\(\\)");
}

TEST_F(navigation, variables_go_with_every_page_request_and_keep_pages_out_of_memory) {
    page("next", "<del var='line'/><display OnEnterKeyPress='last.xml'>@(line)|@(line2)|@(who)</display>");
    page("last", "<del/><display>last</display>");
    start_at("<set name='line' value='1'/><set var='line2'>2</set><set name='who'>R&amp;D\\n x</set>"
             "<set name='huge' value='" +
             std::string(100, 'x') +
             "'/>"
             "<display OnEnterKeyPress='next.xml?line=5&amp;z=0'/>");

    EXPECT_EQ(press("SSB"), (texts{"T:|2|R&D\n x", "T:last", "T:||"}));
    EXPECT_EQ(web.take(), (texts{"GET /p/next.xml?z=0&line=1&line2=2&who=R%26D%0A%20x",
                                 "GET /p/last.xml?line2=2&who=R%26D%0A%20x",
                                 "GET /p/next.xml?z=0&line=1&line2=2&who=R%26D%0A%20x"}));
}

TEST_F(navigation, a_document_without_a_page_forwards_or_leaves_the_old_page_working) {
    page("forward", "<hidden name='h' action='wrong.xml'>1</hidden><menu timeout='0' action='end.xml'/>");
    page("nothing", "<edit timeout='0' id='other' title='Other'/>");
    landing("end");
    start_at("<edit id='n' action='forward.xml' OnMenuKeyPress='nothing.xml'/>");

    EXPECT_EQ(press(menu_key), texts{});
    EXPECT_EQ(enter("5"), texts{"T:end"});
    EXPECT_EQ(web.take(), (texts{"GET /p/nothing.xml", "POST /p/forward.xml n=5", "GET /p/end.xml?h=1"}));
}

TEST_F(navigation, of_several_pages_in_a_document_the_last_one_shown_has_the_keys) {
    landing("end");
    EXPECT_EQ(show("<menu><item>One</item></menu><display OnEnterKeyPress='end.xml'>Two</display>"
                   "<item/><display timeout='0' action='wrong.xml'/>"),
              (texts{"M:One", "T:Two"}));
    EXPECT_EQ(press("1S"), texts{"T:end"});
}

TEST_F(navigation, chains_end_after_8_steps) {
    for (int step = 0; step < 9; ++step) {
        const std::string here = std::to_string(step);
        page("f" + here, platform::format("<display timeout='0' action='f%d.xml'/>", step + 1));
        page("x" + here, platform::format("<exec page='x%d.xml'/><display>x%d</display>", step + 1, step));
    }
    landing("f9");
    page("x9", "<init/>");
    page("fan", repeated("<exec page='fan.xml'/>", 20));
    page("self", "<menu action='/p/self.xml'><text/></menu>");
    web.redirect("/p/round.xml", "/p/round.xml");

    const std::pair<const char*, const char*> cases[] = {
        {"f1", "T:f9"},
        {"f0", "T:File.xml Error"},
        {"x1", "T:x1"},
        {"x0", "T:File.xml Error"},
        {"fan", "T:File.xml Error"},
        {"self", "T:File.xml Error"},
        {"round", "T:Connection failed"},
    };
    for (const auto& [name, screen] : cases) {
        browser_show(b, std::string("/p/") + name);
        EXPECT_THAT(ui.take(), testing::AllOf(testing::Contains(screen), testing::Each(screen))) << name;
        EXPECT_THAT(web.take(), SizeIs(testing::Le(10))) << name;
    }
}

TEST_F(navigation, every_broken_page_shows_its_error_for_3_seconds_and_then_the_first_page) {
    const std::string ok = "HTTP/1.0 200 OK\r\n", xml = "\r\n<?xml version='1.0'?>";
    page("malformed", "<menu><item>a</menu>");
    page("many", "<menu>" + repeated("<item>x</item>", 101) + "</menu>");
    page("wide", "<menu>" + repeated("<item>" + std::string(100, 'x') + "</item>", 100) + "</menu>");
    page("fields", "<edit>" + repeated("<input/>", 50) + "</edit>");
    page("endless", "<display>x</display>" + std::string(max_page_size, ' '));
    web.page("/top.xml", "<display>no directory and no action</display>");
    web.answer("/p/cut.xml", ok + xml + "<menu><item>a</item><it");
    web.answer("/p/short.xml", ok + "Content-Length: 99\r\n" + xml + "<display>so far so good</display>");
    web.answer("/p/head.xml", "HTTP/1.0 200 OK\r\nContent-Ty");
    web.answer("/p/silent.xml", "");

    const std::pair<std::string, std::string> cases[] = {
        {"127.0.0.2:81/p/a.xml", "Connection failed"},
        {"silent.xml", "Connection failed"},
        {"/p/main.xml?" + std::string(116, 'x'), "Connection failed"},
        {"main.xml?" + std::string(116, 'x'), "Connection failed"},
        {"missing.xml", "Not Found"},
        {"malformed.xml", "act error"},
        {"cut.xml", "act error"},
        {"short.xml", "act error"},
        {"head.xml", "act error"},
        {"endless.xml", "act error"},
        {"many.xml", "File.xml Error"},
        {"wide.xml", "File.xml Error"},
        {"fields.xml", "File.xml Error"},
        {"/top.xml", "File.xml Error"},
    };
    for (const auto& [link, error] : cases) {
        SCOPED_TRACE(link);
        start_at("<menu action='act'><item href='" + link + "'>Go</item></menu>");
        EXPECT_EQ(press("1"), texts{"T:" + error});
        EXPECT_EQ(b.state_name, "IN ERROR STATE");
        EXPECT_EQ(press(esc_key), texts{});
        EXPECT_EQ(wait(2), texts{});
        EXPECT_EQ(wait(1), texts{"M:Go"});
    }
}

TEST_F(navigation, a_choice_with_nowhere_to_go_has_lost_its_action) {
    start_at("<menu id='n'><item>Go</item></menu>");
    EXPECT_EQ(press("1"), texts{"T:Lost action file"});
    EXPECT_EQ(b.state_name, "ERROR STATE");
    EXPECT_EQ(press("5"), texts{"M:Go"});
    EXPECT_EQ(web.take(), texts{"GET /p/main.xml"});
}

TEST_F(navigation, a_broken_first_page_is_no_trap) {
    EXPECT_TRUE(browser_show(b, "/p/missing"));
    EXPECT_EQ(wait(3), texts{"T:Not Found"});
    EXPECT_TRUE(is_closed());

    EXPECT_EQ(show("<menu>"), texts{"T:127.0.0.1:80/p/main.xml error"});
    EXPECT_THAT(wait(3), SizeIs(1));
    press(esc_key);
    EXPECT_TRUE(is_closed());
}

TEST_F(navigation, a_link_that_is_no_url_goes_back) {
    page("sub", "<menu><item href='host:none/x.xml'>Go</item></menu>");
    start_at("<display OnEnterKeyPress='sub.xml'>main</display>");
    EXPECT_EQ(press("S1"), (texts{"M:Go", "T:main"}));
}

TEST_F(navigation, the_current_page_can_be_posted_again_and_be_told_a_key) {
    root.write("/tmp/key", "--");
    start_at("<display OnKeyPress='/tmp/key' OnEnterKeyPress='end.xml'>old</display>");
    ASSERT_TRUE(browser_refresh_page(b, "7"));
    EXPECT_EQ(root.read("/tmp/key"), "7-");

    page("main", "<display OnKeyPress='end.xml'>new</display>");
    landing("end");
    ASSERT_TRUE(browser_current_page(b, true));
    ASSERT_TRUE(browser_refresh_page(b, "8"));
    EXPECT_EQ(press(esc_key), (texts{"T:new", "T:end", "T:new"}));
    EXPECT_EQ(web.take(), (texts{"POST /p/main.xml ", "GET /p/end.xml?key=8"}));
}

TEST_F(navigation, a_body_can_be_parsed_character_by_character) {
    page("main", std::string("<menu/>\0<broken", 15));
    ASSERT_TRUE(httpcInitRequest(b.http, http_method::get, "/p/main.xml") && httpcSendRequest(b.http));
    ASSERT_EQ(httpcGetResponse(b.http, false), 200);
    const auto tree = mxmlLoadString2(
        "", [&] { return mxml_httpc_getc(b.http); }, page_origin::local);
    ASSERT_TRUE(tree);
    EXPECT_EQ(mxmltree_type2(*tree), node_kind::menu);
}

} // namespace
} // namespace oskel
