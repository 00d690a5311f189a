#include "app/start_up.h"
#include "platform/syscfg.h"
#include "platform/text.h"
#include "telephone.h"

namespace fixture {
namespace {

using platform::getsyscfg;
using idle = telephone;

constexpr auto missed_call = R"(CDR I 555 "Bob" 0 0)";

TEST_F(idle, tells_of_the_login_and_the_network) {
    start({{"MUTE_LED_AS_RUN_LED", "1"}});
    const struct {
        const char *report, *text;
        int run_lamp;
    } steps[] = {
        {"Fresh", "  MORV PHONE", 1000}, {"UNPLUG", "NOT LINK", 100},    {"PLUG", "CONNECTING...", 100},
        {"SVRD2", "  MORV PHONE", 1000}, {"netdown", "NETDOWN", 100},    {"SVRD", "NETDOWN", 1000},
        {"NETUP", "  MORV PHONE", 1000}, {"RSIP", "CONNECTING...", 100},
    };
    for (const auto& step : steps) {
        agent(step.report);
        EXPECT_EQ(text(), step.text) << step.report;
        EXPECT_EQ(blink_interval(mute_lamp), step.run_lamp) << step.report;
    }
    EXPECT_EQ(getsyscfg("STATUS"), "LOGOUT");
}

TEST_F(idle, the_agent_s_greeting_takes_up_a_second_line) {
    start();
    set("TELLINE", "2");
    agent("RSIP");
    EXPECT_EQ(getsyscfg("L2_STATUS"), "NO CONFIG");
    agent_reports({"SVRD2", "SVRD3", "RSIP2"});
    EXPECT_EQ(getsyscfg("L1_STATUS"), "LOGOUT");
    EXPECT_EQ(getsyscfg("L2_STATUS"), "LOGIN");
    open_dialling();
    EXPECT_EQ(text(), "LINE2:");
}

TEST_F(idle, centres_the_title) {
    start();
    const std::pair<const char*, const char*> cases[] = {{"Desk", "     Desk"},
                                                         {"Front", "    Front"},
                                                         {"Reception, second floor", "Reception, seco"},
                                                         {"", "  MORV PHONE"}};
    for (const auto& [title, expected] : cases) {
        set("TITLE_ON_LCD", title);
        oskel::sighup_handler();
        EXPECT_EQ(text(), expected);
    }
}

TEST_F(idle, rotates_what_there_is_to_tell) {
    start({{"SIP_CONTACT0_FORWARD_TYPE", "1"}, {"SIP_CONTACT0_FORWARD_NUMBER", "200"}});
    agent_reports({"dnd on", missed_call});
    EXPECT_THAT(sent(), ElementsAre("DND"));
    texts seen;
    for (int turn = 0; turn < 3; ++turn, run_for(2s))
        seen.push_back(text());
    EXPECT_THAT(seen, testing::UnorderedElementsAre("1 CALLS MISSED", "UNCOND FW SET", "     DND"));

    set("SIP_CONTACT0_FORWARD_NUMBER", "");
    agent("READ");
    EXPECT_EQ(text(), "     DND");
    shown();
    run_for(10s);
    EXPECT_THAT(shown(), IsEmpty());
}

TEST_F(idle, the_message_lamp_blinks_for_missed_calls_and_for_messages) {
    start();
    const std::pair<const char*, int> steps[] = {
        {missed_call, 2000}, {"MWI2", 2000},      {"READ", 2000},          {"rg1", 100},
        {"ss", 2000},        {missed_call, 2000}, {"MWI", 2000},           {"READ", 0},
        {"MWI1", 2000},      {"MWI", 0},          {"LED MSG BLINK", 2000}, {"LED MSG OFF", 0},
    };
    for (const auto& [report, interval] : steps) {
        agent(report);
        EXPECT_EQ(blink_interval(message_lamp), interval) << report;
    }
    EXPECT_THAT(shown(), testing::IsSupersetOf({"N:6", "F:6"}));

    agent(missed_call);
    set("MSG_LED_BLINK", "0");
    oskel::sighup_handler();
    EXPECT_EQ(blink_interval(message_lamp), 0);
}

TEST_F(idle, the_contrast_is_stepped_and_saved) {
    start({{"LCD_CONTRAST", "3"}});
    EXPECT_THAT(shown(), testing::IsSupersetOf({"r:0", "l:3"}));
    press("rr");
    EXPECT_THAT(shown(), ElementsAre("T:ALPHABET:LCD: ****", "l:5", "T:ALPHABET:LCD: ****", "l:5"));
    run_for(1s);
    EXPECT_EQ(text(), "  MORV PHONE");

    agent("LCD:2");
    EXPECT_EQ(shown().back(), "l:2");
    EXPECT_EQ(saved("LCD_CONTRAST"), "4");
}

TEST_F(idle, its_keys_open_the_pages) {
    start({{"KP_TYPE", "12"}});
    const std::pair<const char*, std::string> cases[] = {
        {key::menu, "main"},
        {key::enter, "outgoing-calls"},
        {key::up, "unanswered-calls"},
        {key::down, "received-calls"},
        {key::phonebook, "phonebook2"},
        {key::mute, "donot-disturb"},
        {key::message, "voice-mail-dial-operation"},
    };
    for (const auto& [pressed, page] : cases) {
        ui.press(pressed, 0);
        EXPECT_THAT(web.take(), ElementsAre("GET /pages/oskel/" + page + ".xml"));
    }
}

struct call_list : telephone {
    std::string posted(std::string_view report) {
        agent(report);
        const std::string request = web.take_whole().at(0);
        return std::string(platform::trim(request.substr(request.find("\r\n\r\n"))));
    }
};

TEST_F(call_list, every_call_is_posted) {
    start();
    agent(R"(CDR I 555 "Bob "/B"/" 100 20)");
    EXPECT_THAT(web.take_whole(),
                ElementsAre("POST /oskel/calllist_add.xml HTTP/1.0\r\n"
                            "Content-type: application/x-www-form-urlencoded\r\n"
                            "Content-length: 61\r\n\r\n"
                            "number=555&name=Bob+%22B%22&time=100&duration=20&type=call_in\r\n\r\n"));
    EXPECT_EQ(posted(R"(CDR O *55 "" 0 0)"), "number=%2A55&name=&time=1700000000&duration=0&type=call_out");
    EXPECT_EQ(posted("CDR I <<unknown>> \"x\""),
              "number=&name=x&time=1700000000&duration=0&type=missed_call");

    setenv("PHONE_HTTP_PORT", "81", 1); // nobody listens there
    agent(missed_call);
    EXPECT_EQ(text(), "2 CALLS MISSED");
}

TEST_F(call_list, a_caller_with_the_longest_name_is_shown_timed_and_listed) {
    start();
    const std::string name(255, 'n');
    agent("ci(555," + name + ")");
    EXPECT_EQ(number(), "555");
    agent("callstate 555," + name + ",7");
    EXPECT_EQ(text(), "00:00:07");
    EXPECT_THAT(posted("CDR I 555 \"" + name + "\" 100 20"),
                testing::EndsWith("nn&time=100&duration=20&type=call_in"));
}

TEST_F(call_list, missed_calls_are_counted_and_read_by_line) {
    start_with_two_lines();
    EXPECT_EQ(posted(R"(CDR I #1555 "" 0 0)"),
              "number=555&name=&time=1700000000&duration=0&type=missed_call1");
    for (int count = 0; count < 31; ++count)
        agent(R"(CDR I #2777 "" 0 0)");
    EXPECT_EQ(getsyscfg("L2_MISS_CALL"), "30");
    EXPECT_EQ(text(), "32 CALLS MISSED");

    agent("READ1");
    EXPECT_EQ(getsyscfg("L1_MISS_CALL"), "");
    EXPECT_EQ(text(), "31 CALLS MISSED");
    agent("READ2");
    EXPECT_EQ(text(), "  MORV PHONE");
    EXPECT_EQ(blink_interval(message_lamp), 0);
}

} // namespace
} // namespace fixture
