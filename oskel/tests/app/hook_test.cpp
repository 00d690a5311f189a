#include "app/start_up.h"
#include "phone/hook.h"
#include "telephone.h"

namespace fixture {
namespace {

struct hook : telephone {
    // The input is low while the headset is plugged in.
    void start_with_headset_input(settings given = {}) {
        given["HEADSET_DT"] = "0xa";
        start(given);
    }

    void pull_headset_out() {
        gpio.set_level(headset_input, 1);
        run_for(2s);
    }
};

TEST_F(hook, the_first_report_is_the_position_and_not_a_lift) {
    ASSERT_TRUE(oskel::start_telephone());
    agent("RSIP");
    lift();
    EXPECT_THAT(sent(), IsEmpty());

    move_hook("Q?R");
    EXPECT_THAT(sent(), ElementsAre("hd"));
    put_down();
    EXPECT_THAT(sent(), ElementsAre("hu"));
}

TEST_F(hook, a_short_press_is_a_flash_and_a_long_one_hangs_up) {
    start({{"HOOK_FLASH_LEN", "600"}});
    connect_call();
    put_down();
    run_for(599ms);
    lift();
    run_for(5s);
    EXPECT_THAT(sent(), ElementsAre("hf"));

    put_down();
    run_for(599ms);
    EXPECT_THAT(sent(), IsEmpty());
    run_for(1ms);
    EXPECT_THAT(sent(), ElementsAre("hu"));
    lift();
    EXPECT_THAT(sent(), ElementsAre("hd"));
}

TEST_F(hook, a_flash_window_outside_its_range_is_800_ms) {
    const std::pair<const char*, int> cases[] = {{"", 0},        {"0", 0},      {"399", 800}, {"400", 400},
                                                 {"1200", 1200}, {"1201", 800}, {"-5", 800}};
    for (const auto& [setting, window] : cases) {
        set("HOOK_FLASH_LEN", setting);
        EXPECT_EQ(oskel::get_flash_len(), window) << setting;
    }
}

TEST_F(hook, the_speaker_key_within_the_flash_window_keeps_the_call) {
    start({{"HOOK_FLASH_LEN", "800"}});
    connect_call();
    put_down();
    press_speaker();
    run_for(5s);
    EXPECT_EQ(path(), speaker_path);
    lift();
    EXPECT_EQ(path(), handset_path);
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(hook, a_call_moves_between_the_transducers_and_ends_only_with_the_handset_down) {
    start({{"SPEAKER_VOL", "4"}, {"RING_VOL", "2"}});
    press_speaker();
    EXPECT_THAT(sent(), ElementsAre("hd"));
    EXPECT_EQ(path(), speaker_path);
    EXPECT_EQ(dsp.last("gain"), 4);
    EXPECT_EQ(gpio.level(speaker_lamp), 1);

    shown();
    press(key::headset);
    EXPECT_EQ(path(), headset_path);
    EXPECT_EQ(gpio.level(speaker_lamp), 0);
    EXPECT_THAT(shown(), ElementsAre("N:8"));

    lift();
    EXPECT_EQ(path(), handset_path);
    EXPECT_THAT(shown(), ElementsAre("F:8"));
    press_speaker();
    press_speaker();
    EXPECT_EQ(path(), handset_path);

    press_speaker();
    put_down();
    EXPECT_THAT(sent(), IsEmpty());
    press_speaker();
    EXPECT_THAT(sent(), ElementsAre("hu"));
    EXPECT_EQ(gpio.level(speaker_lamp), 0);
}

TEST_F(hook, pulling_the_headset_out_ends_its_call_and_its_key) {
    start_with_headset_input({{"SPK_LED_AS_HS_LED", "1"}});
    press(key::headset);
    run_for(10s);
    EXPECT_THAT(sent(), ElementsAre("hd"));
    EXPECT_EQ(gpio.level(speaker_lamp), 1);

    pull_headset_out();
    EXPECT_THAT(sent(), ElementsAre("hu"));
    press(key::headset);
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_EQ(path(), handset_path);
}

TEST_F(hook, a_lifted_handset_takes_over_from_a_headset_that_is_pulled_out) {
    start_with_headset_input();
    connect_call();
    press(key::headset);
    EXPECT_EQ(path(), headset_path);
    pull_headset_out();
    EXPECT_EQ(path(), handset_path);
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(hook, without_a_headset_key_the_speaker_key_takes_a_headset_that_is_there) {
    gpio.set_level(headset_input, 1);
    start_with_headset_input({{"KP_TYPE", "12"}, {"HEADSET_DT_DIR", "1"}});
    run_for(2s);
    press_speaker();
    EXPECT_EQ(path(), headset_path);
    EXPECT_EQ(gpio.level(speaker_lamp), 1);

    gpio.set_level(headset_input, 0);
    run_for(2s);
    press_speaker();
    EXPECT_EQ(path(), speaker_path);
    EXPECT_THAT(sent(), ElementsAre("hd", "hu", "hd"));
}

TEST_F(hook, a_waiting_call_is_retrieved_by_the_next_lift_only) {
    start_with_two_lines();
    agent("LINE2 INCOMING 777");
    move_hook("RQR");
    EXPECT_THAT(sent(), ElementsAre(":retrieve2", "hu", "hd"));
}

} // namespace
} // namespace fixture
