#include "browser/page_states.h"
#include "browsing.h"
#include "platform/text.h"

namespace oskel {
namespace {

using testing::HasSubstr;
using testing::Not;

using pages = browsing;

TEST_F(pages, each_page_sends_its_screen_and_enters_its_state) {
    struct example {
        std::string elements;
        texts screen;
        std::string state;
    };
    const example examples[] = {
        {"<menu title='T'><item>A</item><init/><item blank='1'>B</item></menu>", {"M:A\n B"}, "T"},
        {"<menu style='Record'><item>A</item></menu>", {"R:A"}, ""},
        {"<menu style='PBOOK'><item>A</item></menu>", {"B:A"}, ""},
        {"<menu>" + repeated("<item>x</item>", 100) + "</menu>", {"M:x" + repeated("\nx", 99)}, ""},
        {"<display title='" + repeated("t", 40) + "'>" + repeated("x", 600) + "</display>",
         {"T:" + repeated("x", 511)},
         repeated("t", 31)},
        {"<display><text>A</text><item/><text>B</text></display>", {"T:A\r\nB\r\n"}, ""},
        {"<display>" + repeated("<text>abc</text>", 200) + "</display>",
         {"T:" + repeated("abc\r\n", 51)},
         ""},
        {"<edit id='num' title='T' charset='DTMF'>123</edit>", {"I:num:\n123", "S:DTMF", "L:3"}, "num:\n123"},
        {"<edit title='T'>1<hidden name='h'/></edit>", {"I:T:\n1", "S:ALPHABET", "L:1"}, "T:\n1"},
        {"<edit title='T' charset='DTMF'><input title='Name' id='n'>Bob</input></edit>",
         {"I:Name:\nBob", "S:ALPHABET", "L:3"},
         "T"},
        {"<edit id='pin'><passwd charset='DTMF'>1234</passwd></edit>", {"P:pin:\n", "S:DTMF"}, ""},
    };
    for (const example& e : examples) {
        EXPECT_EQ(show(e.elements), e.screen) << e.elements;
        EXPECT_EQ(b.state_name, e.state) << e.elements;
    }
}

TEST_F(pages, a_choice_sends_its_value_to_the_link_or_the_action) {
    const std::array<std::string, 3> cases[] = {
        {"action='a.xml' id='page'", "", "POST /p/a.xml page=2"},
        {"action='a.xml' id='page'", "id='sel' value='5 6'", "POST /p/a.xml sel=5+6"},
        {"action='a.xml'", "", "POST /p/a.xml "},
        {"action='a.xml' id='page' href='b.xml'", "", "GET /p/b.xml?page=2"},
        {"href='b.xml'", "href='c.xml'", "GET /p/c.xml"},
    };
    for (const auto& [menu, item, request] : cases) {
        std::string elements = "<menu ";
        elements.append(menu).append("><item/><init/><item ").append(item).append("/></menu>");
        start_at(elements);
        EXPECT_EQ(press("*03x"), texts{});
        ui.press("2");
        EXPECT_EQ(web.take(), texts{request});
        start_at(elements);
        ui.send('C', "2");
        EXPECT_EQ(web.take(), texts{request});
        ui.take();
    }
}

TEST_F(pages, what_a_page_left_behind_does_not_go_with_a_later_form) {
    page("sub", "<menu id='sel'><hidden name='line'>2</hidden><item href='%back'>Back</item></menu>");
    start_at("<menu id='sel' action='a.xml'><hidden name='line'>1</hidden>"
             "<item href='sub.xml'>Sub</item><item>Post</item></menu>");
    ui.press("112");
    EXPECT_EQ(web.take(), (texts{"GET /p/sub.xml?line=1&sel=1", "POST /p/a.xml line=1&sel=2"}));
}

TEST_F(pages, an_event_runs_its_fragment_and_then_follows_the_attribute_of_its_name) {
    struct example {
        std::string kinds, event;
        char type;
        std::string payload;
    };
    const example examples[] = {
        {"menu display edit", "OnHookFlashUp", '$', "U"},  {"menu display edit", "OnHookFlashDown", '$', "D"},
        {"menu display edit", "OnMenuKeyPress", 'K', "M"}, {"menu display edit", "OnEsc", 'K', "B"},
        {"menu display edit", "OnESCKeyPress", 'K', "B"},  {"menu display edit", "OnTimedOut", 'K', "t"},
        {"menu display", "OnUpKeyPress", 'K', "u"},        {"menu display", "OnDownKeyPress", 'K', "d"},
        {"menu display", "OnLeftKeyPress", 'K', "l"},      {"menu display", "OnRightKeyPress", 'K', "r"},
        {"display", "OnEnterKeyPress", 'K', "S"},
    };
    page("fragment", "<hidden name='ran'>1</hidden>");
    landing("end");
    for (const example& e : examples) {
        for (const auto kind : platform::split(e.kinds, ' ')) {
            start_at("<exec page='fragment.xml' event='" + e.event + "'/><" + std::string(kind) +
                     " timeout='9' " + e.event + "='end.xml'/>");
            ui.send(e.type, e.payload);
            EXPECT_EQ(wait(9), texts{"T:end"});
            EXPECT_EQ(web.take(), texts{"GET /p/end.xml?ran=1"}) << kind << " " << e.event;
        }
    }
}

TEST_F(pages, a_display_hands_keys_to_its_key_page) {
    start_at("<display OnKeyPress='keys.xml'/>");
    ui.press("7");
    EXPECT_EQ(web.take(), texts{"GET /p/keys.xml?key=7"});
    start_at("<display OnKeyPress='keys.xml?a=1'/>");
    ui.press("*");
    EXPECT_EQ(web.take(), texts{"GET /p/keys.xml?a=1&key=*"});
}

TEST_F(pages, keys_that_lead_nowhere_restart_the_time_out_which_goes_back) {
    const std::pair<std::string, std::string> cases[] = {
        {"<menu timeout='10'/>", "lrudM"},
        {"<display timeout='10' OnTimedOut='%back'/>", "lrudM1S"},
        {"<edit timeout='10'/>", "1#CM"},
    };
    for (const auto& [elements, keys] : cases) {
        page("sub", elements);
        start_at("<display OnEnterKeyPress='sub.xml'>main</display>");
        press(enter_key);
        for (const char key : keys) {
            run_for(seconds(9));
            EXPECT_EQ(press({&key, 1}), texts{}) << elements << key;
        }
        EXPECT_EQ(wait(10), texts{"T:main"}) << elements;
        EXPECT_EQ(wait(3600), texts{});
    }
}

TEST_F(pages, a_form_goes_from_field_to_field_and_never_logs_its_password) {
    start_at(
        "<edit title='T' charset='DTMF' action='wrong.xml' OnInput='save.xml'><hidden name='h'>1</hidden>"
        "<input id='name' charset='ALPHABET'>Al</input><passwd id='pin' title='PIN'/>"
        "<input title='Room'>7</input></edit>");
    const std::string log = log_of([&] {
        EXPECT_EQ(enter("Bob B"), (texts{"P:PIN:\n", "S:DTMF"}));
        EXPECT_EQ(enter("secret1"), (texts{"I:Room:\n7", "S:DTMF", "L:1"}));
        EXPECT_EQ(b.state_name, "Room:\n7");
        EXPECT_EQ(press(esc_key), (texts{"P:PIN:\n", "S:DTMF"}));
        EXPECT_EQ(press(esc_key), (texts{"I:name:\nBob B", "S:ALPHABET", "L:5"}));
        press(enter_key);
        enter("secret2");
        enter(repeated("9", 70));
    });
    EXPECT_EQ(web.take(), texts{"POST /p/save.xml h=1&name=&pin=secret2&Room=" + repeated("9", 63)});
    EXPECT_THAT(log, HasSubstr("browser->items[2]=(Bob B)\nbrowser->items[3]=(PIN)\n"));
    EXPECT_THAT(log, Not(HasSubstr("secret")));
}

TEST_F(pages, a_plain_edit_posts_under_its_id) {
    start_at("<edit id='n' action='a.xml' OnInput='b.xml'>1</edit>");
    ui.press(enter_key);
    EXPECT_EQ(web.take(), texts{"POST /p/a.xml n="});
    start_at("<edit title='T' action='a.xml'/>");
    ui.press(enter_key);
    EXPECT_EQ(web.take(), texts{"POST /p/a.xml input="});
    start_at("<edit title='T' action='a.xml'/>");
    enter("5");
    EXPECT_EQ(web.take(), texts{"POST /p/a.xml =5"});
}

TEST_F(pages, a_form_that_cannot_be_posted_is_dropped_with_its_password) {
    const std::pair<std::string, std::string> cases[] = {
        {"<edit action='a.xml'><hidden name='a'>" + repeated("*", 63) + "</hidden><hidden name='b'>" +
             repeated("x", 55) + "</hidden>",
         "Connection failed"},
        {"<edit action='127.0.0.2:81/a.xml'>", "Connection failed"},
        {"<edit>", "Lost action file"},
    };
    for (const auto& [opening, error] : cases) {
        start_at(opening + "<passwd id='pin'/></edit>");
        const std::string shown = "T:" + error;
        const std::string log = log_of([&] {
            EXPECT_EQ(enter("secret"), texts{shown});
            wait(3);
        });
        EXPECT_EQ(web.take(), texts{"GET /p/main.xml"});
        EXPECT_THAT(log, Not(HasSubstr("secret")));
    }
}

TEST_F(pages, a_form_reaches_another_host) {
    fixture::web_server other("127.0.0.2", 81);
    start_at("<edit id='n' action='127.0.0.2:81/q/a.xml'/>");
    enter("5");
    EXPECT_EQ(other.take(), texts{"POST /q/a.xml n=5"});
}

TEST_F(pages, a_child_that_is_out_of_place_goes_back_and_fails_the_page) {
    for (const std::string elements :
         {"<menu><item/><text/></menu>", "<menu><ext/></menu>", "<edit><hidden name='h'/><item/></edit>"}) {
        page("sub", elements + "<display>never</display>");
        start_at("<display OnEnterKeyPress='sub.xml'>main</display>");
        EXPECT_EQ(press(enter_key), (texts{"T:main", "T:File.xml Error"})) << elements;

        EXPECT_EQ(show(elements + "<display>never</display>"), texts{});
        EXPECT_TRUE(is_closed());
    }
}

// The tables are the program's own, and what a test puts into them would stay for the tests that follow.
class tables_as_built {
public:
    tables_as_built() {
        for (size_t i = 0; i < tables_.size(); ++i)
            saved_[i].assign(tables_[i].begin(), tables_[i].end());
    }
    ~tables_as_built() {
        for (size_t i = 0; i < tables_.size(); ++i)
            std::ranges::copy(saved_[i], const_cast<event_entry<browser>*>(tables_[i].data()));
    }

private:
    const std::array<event_table<browser>, 3> tables_{menu_state, display_state, edit_state};
    std::array<std::vector<event_entry<browser>>, 3> saved_;
};

TEST_F(pages, a_handler_can_be_replaced_where_the_state_has_the_event) {
    const tables_as_built restored_at_the_end;
    const std::string log =
        log_of([] { EXPECT_FALSE(browser_register_event_callback("OnLRKeyPress", close_exit)); });
    EXPECT_EQ(log, "No Event: OnLRKeyPress in Edit State\n");
    start_at("<menu/>");
    press("l");
    EXPECT_TRUE(is_closed());
}

} // namespace
} // namespace oskel
