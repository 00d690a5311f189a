#include "telephone.h"

namespace fixture {
namespace {

using dialling = telephone;

TEST_F(dialling, a_number_goes_out_after_the_auto_dial_time_from_its_last_digit) {
    start({{"AUTO_DIAL_TIME", "4"}});
    open_dialling();
    EXPECT_EQ(text(), "PHONE NO:");
    EXPECT_EQ(tone(), dial_tone);

    press("123");
    EXPECT_EQ(tone(), no_tone);
    run_for(3s);
    press(key::cancel);
    run_for(3999ms);
    EXPECT_THAT(sent(), IsEmpty());
    run_for(1ms);
    EXPECT_THAT(sent(), ElementsAre("12"));
    EXPECT_EQ(text(), "CONNECTING...");
}

TEST_F(dialling, a_number_begun_with_the_handset_down_is_called_hands_free) {
    start();
    press("5");
    EXPECT_THAT(sent(), ElementsAre("hd"));
    shown();
    agent("dial");
    EXPECT_THAT(shown(), ElementsAre("T:ALPHABET:PHONE NO:", "I:DTMF:5", "S:DTMF", "L:1"));

    press("56#");
    EXPECT_THAT(sent(), ElementsAre("hd", "556"));
    EXPECT_EQ(path(), speaker_path);
}

TEST_F(dialling, the_keys_that_take_a_typed_number_up_choose_the_transducer) {
    start({{"K7_SPEED_D", "7000"}});
    const auto type = [&](std::string_view digits) {
        hang_up();
        press(digits);
        agent("dial");
        sent();
    };
    type("12");
    lift();
    EXPECT_THAT(sent(), ElementsAre("hd", "12"));
    EXPECT_EQ(path(), handset_path);

    type("12");
    press_speaker();
    EXPECT_THAT(sent(), ElementsAre("hd", "12"));
    EXPECT_EQ(path(), speaker_path);

    type("7");
    press_speaker();
    EXPECT_THAT(sent(), ElementsAre("7000", "hd"));

    type("12");
    press(key::headset);
    EXPECT_THAT(sent(), ElementsAre("hd", "12"));
    EXPECT_EQ(path(), headset_path);

    type("12");
    press(key::esc);
    EXPECT_THAT(sent(), ElementsAre("hu"));
}

TEST_F(dialling, the_only_hands_free_key_does_not_hang_up_what_it_has_dialled) {
    start({{"KP_TYPE", "12"}, {"DEF_HF_DEV", "HEADSET"}});
    press("12");
    agent("dial");
    sent();
    press_speaker();
    EXPECT_THAT(sent(), ElementsAre("hd", "12"));
    EXPECT_EQ(path(), headset_path);
}

TEST_F(dialling, what_is_sent_depends_on_the_settings) {
    const struct {
        settings given;
        std::string keys;
        std::string expected;
    } cases[] = {
        {{{"K7_SPEED_D", "7000"}, {"DIAL_PLAN", "7xxx:+0"}}, "7#", "7000"},
        {{}, "8#", "8"},
        {{}, std::string(40, '1') + "#", std::string(31, '1')},
        {{{"DIAL_PLAN", "9xx:-9"}}, "912", "12"},
        {{{"DIAL_PLAN", "9xx:-9"}}, "55#", "55"},
        {{{"DIAL_PLAN", "xxx:"}, {"POUND_KEY_AS_DIGIT", "1"}}, "12#", "12#"},
        {{{"ENDPOINT_TYPE", "SIP"}, {"SIP_P2P_ENABLE", "1"}}, "10*0*0*2#", "10.0.0.2"},
        {{{"DIAL_PLAN", "0xxxxxxx:|00xxxxxxxxx:"}}, "01234567", "01234567"},
        {{{"DIAL_PLAN", "0xxxxxxx:|00xxxxxxxxx:"}}, "00123456789", "00123456789"},
    };
    start();
    for (const auto& each : cases) {
        for (const auto& [name, value] : each.given)
            set(name, value);
        open_dialling();
        press(each.keys);
        EXPECT_THAT(sent(), ElementsAre(each.expected)) << each.keys;
        hang_up();
        for (const auto& [name, value] : each.given)
            set(name, "");
    }
}

TEST_F(dialling, a_number_that_no_rule_takes_is_refused) {
    start({{"DIAL_PLAN", "9xx:-9|0xx:"}});
    open_dialling();
    press("55#");
    EXPECT_EQ(text(), "ERROR");
    EXPECT_EQ(tone(), busy_tone);
    run_for(4999ms);
    EXPECT_THAT(sent(), IsEmpty());
    run_for(1ms);
    EXPECT_THAT(sent(), ElementsAre("hu"));
    EXPECT_EQ(screen(), "IDLE");
}

TEST_F(dialling, the_digit_map_completes_its_numbers_and_bars_others) {
    root.write("/tmp/digit_map", "21,3\n755,2");
    start({{"USE_LOADED_DIGIT_MAP", "1"}});
    for (const char* known : {"021123", "075512"}) {
        open_dialling();
        press(known);
        EXPECT_THAT(sent(), ElementsAre(known));
        hang_up();
    }
    open_dialling();
    press("0221#");
    EXPECT_EQ(text(), "ERROR");
    hang_up();

    set("USE_LOADED_DIGIT_MAP", "0");
    open_dialling();
    press("0211234#");
    EXPECT_THAT(sent(), ElementsAre("0211234"));
}

TEST_F(dialling, an_empty_screen_gives_the_line_up) {
    start();
    for (const auto& [setting, time] : {std::pair{"5", 30s}, {"6", 6s}}) {
        set("INPUT_TIMEOUT", setting);
        open_dialling();
        run_for(time - 1ms);
        EXPECT_THAT(sent(), IsEmpty());
        run_for(1ms);
        EXPECT_THAT(sent(), ElementsAre("hu"));
        EXPECT_EQ(screen(), "IDLE");
        put_down();
    }
}

TEST_F(dialling, the_hot_line_is_called_unless_a_digit_came_first) {
    start({{"ENABLE_HOT_LINE", "1"}, {"HOT_LINE_NUMBER", "112"}});
    lift();
    agent("dial");
    EXPECT_THAT(sent(), ElementsAre("hd", "112"));
    hang_up();

    press("5");
    agent("dial");
    EXPECT_THAT(sent(), ElementsAre("hd"));
}

TEST_F(dialling, redial_takes_the_number_as_it_was_typed) {
    start({{"DIAL_PLAN", "xx:+0"}});
    press(key::redial);
    EXPECT_THAT(sent(), IsEmpty());
    open_dialling();
    press("12");
    hang_up();

    press(key::redial);
    EXPECT_EQ(number(), "12");
    run_for(5s);
    EXPECT_THAT(sent(), ElementsAre("hd", "hd", "012"));
    hang_up();

    open_dialling();
    press(key::redial);
    EXPECT_THAT(sent(), ElementsAre("012"));
    hang_up();

    open_dialling();
    press(key::enter);
    EXPECT_EQ(number(), "12");
    ui.send('I', "34");
    EXPECT_THAT(sent(), ElementsAre("034"));
}

TEST_F(dialling, a_programmable_key_dials_commands_or_opens_a_page) {
    start({{"F1_KEY_REDEFINE", "1"},
           {"F1_KEY_SPEED_DIAL_NUM", "200(Desk)"},
           {"F1_KEY_CALLING_FUN_NUM", ":btransfer"},
           {"F2_KEY_REDEFINE", "1"},
           {"F2_KEY_SPEED_DIAL_NUM", "http://127.0.0.1/pages/own.xml"}});
    press(key::f1);
    agent("dial");
    run_for(5s);
    press(key::f1);
    EXPECT_THAT(sent(), ElementsAre("hd", "hd", "200", ":btransfer"));
    hang_up();

    press(key::f2);
    EXPECT_THAT(web.take(), ElementsAre("GET /pages/own.xml"));
}

TEST_F(dialling, another_program_dials_through_the_fifo) {
    start_with_two_lines();
    write_fifo("D#2555\n");
    run_for(49ms);
    EXPECT_THAT(sent(), ElementsAre("hd"));
    run_for(1ms);
    EXPECT_THAT(sent(), ElementsAre("hd", "#2555"));
}

TEST_F(dialling, a_line_key_chooses_the_line_and_its_dial_plan) {
    start_with_two_lines({{"P1_DIAL_PLAN", "xxx:+1"}, {"P2_DIAL_PLAN", "xx:+2"}});
    open_dialling();
    EXPECT_EQ(text(), "LINE1:");
    press("555");
    EXPECT_THAT(sent(), ElementsAre("#11555"));
    hang_up();

    open_dialling();
    press(std::string("55") + key::f2);
    EXPECT_THAT(sent(), ElementsAre("#2255"));
    hang_up();

    press(key::f2);
    agent("dial");
    EXPECT_EQ(text(), "LINE2:");
    press(key::f1);
    EXPECT_EQ(text(), "LINE1:");
    press(key::f1);
    EXPECT_THAT(sent(), ElementsAre("hd", "hu"));
    hang_up();

    press(key::f3);
    EXPECT_EQ(text(), "LINE3 NOT LOGIN");
    run_for(1s);
    EXPECT_EQ(text(), "  MORV PHONE");
}

TEST_F(dialling, a_second_number_of_a_call_does_not_carry_the_first) {
    start_with_two_lines();
    open_dialling();
    press("555#");
    agent_reports({"callstate 555,,0", "display HOLDING"});
    press("777");
    run_for(60s);
    EXPECT_THAT(sent(), ElementsAre("#1555"));
    press("#");
    EXPECT_THAT(sent(), ElementsAre("#1777"));
}

} // namespace
} // namespace fixture
