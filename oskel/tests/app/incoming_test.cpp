/*
 * Plays the call agent against a running telephone and checks what an incoming call does to the
 * display, the melody, the lamps and the commands sent back. The scenarios start the telephone,
 * feed it reports such as "ci(555,Bob)", move the hook, press keys or let time pass, and then look
 * at what was recorded. sent(), melody() and the take() calls also empty what they read, so an
 * expectation covers just what happened since the previous read, and the order of the expectations
 * matters.
 */
#include "platform/syscfg.h"
#include "platform/text.h"
#include "telephone.h"

namespace fixture {
namespace {

using incoming = telephone;

TEST_F(incoming, rings_with_the_phonebook_name_until_it_is_answered) {
    start();
    // The search is answered with index 7 and the read with the record, so Robert replaces the
    // agent's Bob.
    mdb.will_reply({"7", mdb_record({"Robert", "555"})});
    agent_reports({"ci(555,Bob)", "rg1"});
    EXPECT_THAT(mdb.take(), ElementsAre("phonebook s number 555\n", "phonebook r 7\n"));
    EXPECT_EQ(text(), "Robert");
    EXPECT_EQ(number(), "555");
    EXPECT_EQ(melody(), "/usr/au/alarm.au");
    EXPECT_EQ(path(), speaker_path);
    EXPECT_EQ(platform::getsyscfg("RING_SELECT_DISABLE"), "1");
    EXPECT_EQ(blink_interval(message_lamp), 100);

    lift();
    agent("ss");
    EXPECT_THAT(sent(), ElementsAre("hd"));
    EXPECT_THAT(mpd.take(), ElementsAre("stop"));
    EXPECT_EQ(blink_interval(message_lamp), 0);
    hang_up();
    EXPECT_EQ(platform::getsyscfg("RING_SELECT_DISABLE"), "0");
}

TEST_F(incoming, each_line_has_its_own_phonebook_unless_they_share_one) {
    start_with_two_lines();
    mdb.will_reply({"0", mdb_record({"Robert", "555"})});
    agent("ci(#2555,Bob)");
    EXPECT_THAT(mdb.take(), ElementsAre("phonebook2 s number 555\n", "phonebook2 r 0\n"));
    EXPECT_EQ(text(), "LINE2 Robert");
    EXPECT_EQ(number(), "555");

    set("GLOBAL_PB", "1");
    agent_reports({"idle", "ci(#1555,Bob)"});
    EXPECT_THAT(mdb.take(), ElementsAre("phonebook s number 555\n"));
    EXPECT_EQ(text(), "LINE1 INCOMING");
}

TEST_F(incoming, the_agent_s_name_stands_in_for_the_phonebook_s) {
    start();
    // Without the database the name comes from the report alone. An empty number shows UNKNOWN
    // even beside a name, and a name with a comma in it keeps what follows the comma, leading
    // space included.
    mdb.stop();
    const std::pair<const char*, const char*> cases[] = {{"ci(555,Bob)", "Bob"},
                                                         {"ci(555,)", "GUEST"},
                                                         {"ci(,Bob)", "UNKNOWN"},
                                                         {"ci(555,Alexander, Bo)", " Bo"}};
    for (const auto& [report, name] : cases) {
        agent_reports({"idle", report});
        EXPECT_EQ(text(), name);
    }
}

TEST_F(incoming, the_melody_follows_the_agent_s_pattern_and_then_the_setting) {
    start();
    const struct {
        const char *ring_type, *report, *file;
    } cases[] = {
        {"2", "rg1", "/usr/au/alarm2.au"},
        {"7", "rg1", "/usr/au/alarm.au"},
        {"3", "rg2", "/usr/au/alarm1.au"},
        {"", "rg4", "/usr/au/alarm3.au"},
        {"1", "rg9", "/usr/au/alarm1.au"},
        {"3", "rgcal1", "/usr/au/alarm3.au"},
        {"1", "RG1", ""},
        {"1", "rgoff", ""},
    };
    // rg2 and rg4 choose alarm1 and alarm3 themselves. rg1, rg9 and rgcal1 leave the choice to
    // RING_TYPE, where 7 falls back to alarm.au. Case counts, so RG1 plays nothing.
    for (const auto& each : cases) {
        set("RING_TYPE", each.ring_type);
        agent(each.report);
        EXPECT_EQ(melody(), each.file) << each.report;
    }
    EXPECT_EQ(path(), handset_path);
}

TEST_F(incoming, is_rejected_by_do_not_disturb_and_by_the_mute_key) {
    start({{"DND", "1"}});
    agent_reports({"ci(555,Bob)", "rg1"});
    EXPECT_THAT(sent(), ElementsAre("DND"));
    EXPECT_EQ(melody(), "");

    agent_reports({"idle", "dnd off", "ci(555,Bob)", "rg1"});
    EXPECT_THAT(sent(), IsEmpty());
    press(key::mute);
    EXPECT_THAT(sent(), ElementsAre("DND"));
}

TEST_F(incoming, a_listed_caller_is_answered_after_two_seconds) {
    start({{"AUTO_ANSWER_NUM_20", "555"}, {"AUTO_ANSWER_NUM_1", ""}, {"AUTO_ANSWER_DF_EQM", "HEADSET"}});
    // Numbers are compared whole, so 5555 does not match 555, and the empty list entry does not
    // match a caller without a number.
    const struct {
        const char *mode, *number;
        bool answered;
    } cases[] = {{"", "555", true},
                 {"", "5555", false},
                 {"", "", false},
                 {"ALL", "1", true},
                 {"DISABLE", "555", false}};
    for (const auto& each : cases) {
        set("AUTO_ANSWER", each.mode);
        agent(platform::format("ci(%s,Bob)", each.number));
        // Stopping at 1999 ms and then adding 1 ms pins the delay to two seconds exactly.
        run_for(1999ms);
        EXPECT_THAT(sent(), IsEmpty());
        run_for(1ms);
        EXPECT_EQ(sent(), each.answered ? texts{"hd"} : texts{}) << each.mode << each.number;
        EXPECT_EQ(path(), each.answered ? headset_path : handset_path);
        agent("idle");
    }
}

TEST_F(incoming, each_line_answers_by_its_own_list) {
    start_with_two_lines({{"L1_AUTO_ANSWER", "ALL"}, {"L2_AUTO_ANSWER_NUM_1", "555"}});
    const std::pair<const char*, texts> cases[] = {
        {"ci(#1777,)", {"hd"}},       {"ci(#2555,)", {"hd"}},
        {"ci(#2777,)", {}},           {"LINE2 INCOMING 555", {":retrieve2"}},
        {"LINE2 INCOMING 01777", {}},
    };
    for (const auto& [report, commands] : cases) {
        agent(report);
        run_for(3s);
        EXPECT_EQ(sent(), commands) << report;
        agent("idle");
    }
}

TEST_F(incoming, a_second_call_is_dispatched_by_the_lists_and_then_by_the_lines) {
    start_with_two_lines({{"L1_AUTO_ANSWER_NUM_1", "555"}, {"L2_AUTO_ANSWER_NUM_1", "555"}});
    const char* const numbers[][2] = {{"555", "555"}, {"555", "77"}, {"77", "555"}, {"77", "99555"}};
    const struct {
        int current, incoming;
        int codes[4];
    } cases[] = {{1, 2, {1, 2, 4, 2}}, {2, 2, {3, 2, 4, 3}}, {2, 1, {5, 2, 4, 5}}};
    for (const auto& each : cases) {
        for (int i = 0; i < 4; ++i) {
            agent(platform::format("LINE%d USED %s", each.current, numbers[i][0]));
            dsp.take();
            agent(platform::format("PEND%d%s", each.incoming, numbers[i][1]));
            EXPECT_THAT(sent(), ElementsAre(platform::format("DISPATCH %d", each.codes[i])));
            EXPECT_EQ(dsp.take("tone 0x80000004").size(), each.codes[i] == 4);
        }
    }

    // The call that was answered last is now the one in use.
    agent("PEND1#177");
    EXPECT_THAT(sent(), ElementsAre("DISPATCH 3"));
    set("L2_AUTO_ANSWER", "DISABLE");
    agent("PEND2555");
    set("AUTO_ANSWER", "0");
    agent("PEND1555");
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(incoming, only_the_ringing_line_s_key_answers) {
    start_with_two_lines({{"P2_RING_TYPE", "3"}});
    agent_reports({"ci(#2555,Bob)", "rg1"});
    EXPECT_EQ(melody(), "/usr/au/alarm3.au");
    press(key::f1);
    EXPECT_THAT(sent(), IsEmpty());
    press(key::f2);
    EXPECT_THAT(sent(), ElementsAre("hd"));
}

TEST_F(incoming, a_waiting_call_that_is_given_up_stops_ringing) {
    start_with_two_lines();
    agent("LINE2 INCOMING 777");
    EXPECT_EQ(text(), "LINE2 INCOMING");
    EXPECT_EQ(number(), "777");
    EXPECT_EQ(melody(), "/usr/au/alarm.au");

    agent("LINEX NOPEND");
    EXPECT_THAT(mpd.take(), Contains("stop"));
    EXPECT_EQ(screen(), "IDLE");
    lift();
    EXPECT_THAT(sent(), ElementsAre("hd"));
    hang_up();

    // The telephone has moved on to dialling before the waiting call is withdrawn, so the
    // withdrawal must not bring back the idle screen.
    agent_reports({"LINE2 INCOMING 777", "dial", "ss", "LINEX NOPEND"});
    EXPECT_EQ(screen(), "DIALING") << "it is no longer that call's screen";
}

} // namespace
} // namespace fixture
