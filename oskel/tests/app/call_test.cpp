#include "platform/syscfg.h"
#include "telephone.h"

namespace fixture {
namespace {

using call = telephone;

TEST_F(call, shows_its_time_its_mute_and_the_agent_s_texts) {
    start();
    connect_call();
    EXPECT_EQ(platform::getsyscfg("CALL_STATE"), "CONNECTED");
    agent("callstate 777,Smith, John,3665");
    EXPECT_EQ(text(), "01:01:05");
    EXPECT_EQ(number(), "777");

    press(key::mute);
    run_for(1s);
    EXPECT_EQ(text(), "01:01:06 MUTE");
    EXPECT_EQ(dsp.last("mute"), 1);
    EXPECT_EQ(gpio.level(mute_lamp), 1);
    press(key::mute);
    EXPECT_EQ(dsp.last("mute"), 0);

    agent("CONF(555,777)");
    run_for(1s);
    EXPECT_EQ(text(), "CONFERENCE");

    agent("display CALL END 486");
    run_for(5s);
    EXPECT_EQ(text(), "CALL END");
    hang_up();
    EXPECT_EQ(platform::getsyscfg("CALL_STATE"), "IDLE");
    EXPECT_THAT(ui.connections(), ElementsAre(0));
}

TEST_F(call, its_keys_become_commands) {
    start();
    connect_call();
    for (const char* each : {key::enter, key::conference, key::flash, key::hold, key::transfer, "5#x"})
        press(each);
    EXPECT_THAT(sent(), ElementsAre(":enter", ":conf", "hf", ":hold", ":transfer", "5", "#"));

    set("ENDPOINT_TYPE", "H323");
    press(key::flash);
    EXPECT_THAT(sent(), ElementsAre(":hold"));
}

TEST_F(call, in_band_digits_wait_their_turn_until_the_agent_takes_them_over) {
    start({{"INBAND_DTMF", "1"}});
    connect_call();
    press("1#");
    EXPECT_THAT(dsp.take("dtmf"), ElementsAre("dtmf 0x8300", "dtmf 0x8301"));
    dsp.report_digit_played();
    EXPECT_THAT(dsp.take("dtmf"), IsEmpty());
    dsp.report_digit_played();
    EXPECT_EQ(dsp.last("dtmf"), 0x830c);
    dsp.report_digit_played();
    dsp.report_digit_played();
    EXPECT_THAT(sent(), IsEmpty());

    agent("T_OB_DTMF 1");
    press("0");
    EXPECT_THAT(sent(), ElementsAre("0"));
    EXPECT_EQ(dsp.last("dtmf"), 0x810b);
    agent("DTMF 7");
    dsp.report_digit_played();
    EXPECT_EQ(dsp.last("dtmf"), 0x8107);

    press("89");
    hang_up();
    dsp.take();
    dsp.report_digit_played();
    EXPECT_THAT(dsp.take("dtmf"), IsEmpty());
}

TEST_F(call, on_hold_it_blinks_until_it_is_taken_back) {
    start();
    connect_call();
    agent_reports({"display HOLDING", "ss"});
    EXPECT_EQ(text(), "HOLDING");
    EXPECT_EQ(screen(), "DIALING");
    EXPECT_EQ(blink_interval(hold_lamp), 500);
    agent("callstate 555,Bob,9");
    EXPECT_EQ(blink_interval(hold_lamp), 0);

    agent("music");
    EXPECT_EQ(melody(), "/usr/au/music.au");
    EXPECT_EQ(blink_interval(hold_lamp), 500);
    agent("ss");
    EXPECT_EQ(blink_interval(hold_lamp), 0);
    agent("wt");
    EXPECT_EQ(tone(), wait_tone);
}

TEST_F(call, another_call_is_told_of_by_a_beep_or_with_the_handset_down_by_an_alert) {
    start();
    connect_call();
    dsp.take();
    agent("SCRI bob pending");
    run_for(60s);
    EXPECT_EQ(text(), "BOB PENDING");
    EXPECT_EQ(dsp.take("tone 0x80000004").size(), 3);
    agent("SCRI");
    run_for(60s);
    EXPECT_THAT(dsp.take("tone 0x80000004"), IsEmpty());
    hang_up();

    agent("scri quiet");
    EXPECT_EQ(text(), "QUIET");
    EXPECT_EQ(path(), handset_path);
    agent("SCRI bob pending");
    EXPECT_EQ(path(), speaker_path);
    EXPECT_EQ(tone(), alert);
    EXPECT_EQ(dsp.last("gain"), 5);
    agent("SCRI");
    EXPECT_EQ(tone(), no_tone);
    EXPECT_EQ(path(), handset_path);
}

TEST_F(call, the_line_keys_change_between_calls) {
    start_with_two_lines();
    connect_call("#1555");
    EXPECT_EQ(text(), "00:00:00  LINE1");
    agent("LINE2 INCOMING 777");
    EXPECT_EQ(tone(), beep);
    run_for(1s);
    EXPECT_EQ(text(), "L2 777 INCOMING");

    press(key::f2);
    agent_reports({"callstate 777,,0", "LINE1 PENDING 55555"});
    EXPECT_EQ(text(), "00:00:00  LINE2");
    run_for(1s);
    EXPECT_EQ(text(), "L1 55555 PENDING");
    shown();
    run_for(9s);
    EXPECT_THAT(shown(), IsEmpty()) << "a long text gets the time to scroll";

    agent("bz");
    press(std::string(key::hold) + key::f10 + key::f1);
    EXPECT_THAT(sent(), ElementsAre("hf2", ":retrieve2", ":retrieve1"));

    hang_up();
    agent("LINE1 PENDING 555");
    EXPECT_EQ(text(), "L1 555 PENDING");
    EXPECT_EQ(tone(), alert);
    press(key::f1);
    EXPECT_THAT(sent(), Contains("hf1"));
}

TEST_F(call, its_end_returns_to_idle_sooner_on_a_headset) {
    start();
    for (const auto& [keys, time] : {std::pair{"", 15s}, {key::headset, 3s}}) {
        connect_call();
        press(keys);
        agent("bz");
        EXPECT_EQ(tone(), busy_tone);
        run_for(time - 1ms);
        EXPECT_THAT(sent(), IsEmpty());
        run_for(1ms);
        EXPECT_THAT(sent(), ElementsAre("hu"));
        EXPECT_EQ(text(), "  MORV PHONE");
        put_down();
    }
}

TEST_F(call, ends_when_the_agent_starts_afresh) {
    start();
    for (const texts& reports :
         {texts{"ci(555,Bob)", "rg1"}, texts{"rg1", "display TRANSFER FAILED"}, texts{"SCRI bob pending"}}) {
        agent_reports(reports);
        agent_greets();
        agent("SVRD");
        EXPECT_EQ(mpd.take().back(), "stop") << reports.back();
        EXPECT_EQ(tone(), no_tone);
        EXPECT_EQ(text(), "  MORV PHONE");
    }

    for (const char* last_report : {"SCRI bob pending", "display HOLDING"}) {
        connect_call();
        agent(last_report);
        agent_greets();
        agent("SVRD");
        EXPECT_EQ(text(), "CALL END");
        EXPECT_EQ(tone(), busy_tone);
        put_down();
        EXPECT_EQ(text(), "  MORV PHONE");
        run_for(40s);
        EXPECT_EQ(tone(), no_tone);
    }
}

TEST_F(call, one_that_waits_outlives_a_lost_registration) {
    start_with_two_lines();
    agent_reports({"LINE2 INCOMING 777", "RSIP", "SVRD3"});
    EXPECT_EQ(text(), "LINE2 INCOMING");
    lift();
    EXPECT_THAT(sent(), ElementsAre(":retrieve2"));
}

TEST_F(call, its_mute_ends_with_it) {
    start();
    connect_call();
    press(key::mute);
    hang_up();
    EXPECT_EQ(dsp.last("mute"), 0);

    open_dialling();
    agent("callstate 555,Bob,0");
    EXPECT_EQ(text(), "00:00:00");
}

using volume = telephone;

TEST_F(volume, is_stepped_above_the_call_and_saved_without_silencing_the_others) {
    start({{"SPEAKER_VOL", "3"}});
    connect_call();
    press("rrrrrr");
    EXPECT_EQ(ui.take(2).back(), "T:ALPHABET:HANDSET: *****");
    EXPECT_EQ(dsp.last("gain"), 5);
    run_for(900ms);
    press(key::left);
    run_for(999ms);
    EXPECT_EQ(saved("HANDSET_VOL"), "");

    run_for(1ms);
    EXPECT_THAT(ui.connections(), ElementsAre(0, 1));
    EXPECT_THAT((texts{saved("HANDSET_VOL"), saved("SPEAKER_VOL"), saved("RING_VOL"), saved("HEADSET_VOL")}),
                ElementsAre("4", "3", "1", "1"));

    press(std::string(key::headset) + key::right);
    EXPECT_EQ(text(), "HEADSET: **");
    press_speaker();
    press(key::left);
    EXPECT_EQ(text(), "SPEAKER: **");
}

TEST_F(volume, the_ringer_s_lowest_step_is_off) {
    start();
    agent_reports({"ci(555,Bob)", "rg1"});
    press("ll");
    EXPECT_EQ(text(), "RING: RING OFF");
    EXPECT_EQ(dsp.last("mute"), 2);
    press(key::right);
    EXPECT_EQ(dsp.last("mute"), 0);

    press(key::left);
    run_for(1s);
    agent("idle");
    dsp.take();
    agent_reports({"ci(555,Bob)", "rg1"});
    EXPECT_THAT(dsp.take("mute"), ElementsAre("mute 0", "mute 2"));
}

TEST_F(volume, dialling_out_from_under_the_overlay_keeps_the_idle_connection) {
    start();
    open_dialling();
    press(std::string("55") + key::right);
    EXPECT_THAT(ui.connections(), ElementsAre(0, 1, 2));
    press("#");
    EXPECT_THAT(ui.connections(), ElementsAre(0, 1));

    press(key::right);
    shown();
    hang_up();
    run_for(1s);
    EXPECT_THAT(ui.connections(), ElementsAre(0));
    EXPECT_THAT(ui.take(0), Contains("T:ALPHABET:  MORV PHONE"));
}

TEST_F(volume, an_overlay_above_a_call_on_the_idle_connection_leaves_that_open) {
    start();
    agent("callstate 555,Bob,0");
    press(key::right);
    run_for(1s);
    agent("idle");
    EXPECT_THAT(ui.connections(), ElementsAre(0));
    EXPECT_EQ(text(), "  MORV PHONE");
}

} // namespace
} // namespace fixture
