#include "devices/led.h"

#include <gmock/gmock.h>

#include "devices/audio.h"
#include "devices/gpio.h"
#include "devices/icon.h"
#include "fixture/device_nodes.h"
#include "fixture/ui_server.h"

namespace oskel {
namespace {

using namespace std::chrono_literals;
using namespace testing;

struct board : Test, fixture::world {
    void start(std::string_view settings) {
        root.write("/etc/syscfg", settings);
        EXPECT_TRUE(gpio_init());
        led_init();
    }

    // Watches the line for four seconds: it must blink at that interval, beginning with "on".
    void expect_blinking(int line, milliseconds interval) {
        fixture::texts expected;
        for (int change = 1; change <= 4s / interval; ++change)
            expected.push_back(std::to_string(line) + "=" + std::to_string(change % 2));
        gpio.take();
        run_for(4s);
        EXPECT_EQ(gpio.take(), expected);
    }

    void expect_steady(int line, int level) {
        EXPECT_EQ(timer_check_timeout(), -1);
        EXPECT_EQ(gpio.level(line), level);
    }

    fixture::gpio_node gpio;
};

TEST_F(board, leds_start_off_on_the_lines_and_polarities_that_the_settings_name) {
    start("HOLD_LED=\nMSG_LED=0x10\nMSG_LED_DIR=1\nSPK_LED=3\nSPK_LED_DIR=\nMUTE_LED=0xffffffff\n");
    EXPECT_THAT(gpio.take(), ElementsAre("16=1", "3=0"));
    hold_led_blinking(true);
    mute_led(true);
    message_led(true);
    message_led(true);
    EXPECT_THAT(gpio.take(), ElementsAre("16=1", "16=0"));
    expect_steady(16, 0);
}

TEST_F(board, a_line_with_bit_15_belongs_to_the_dsp) {
    fixture::dsp_node dsp;
    const fixture::mpd_fifo mpd;
    ASSERT_TRUE(create_audio());
    dsp.take();
    EXPECT_TRUE(LIGHT(0x8023, false, true) && LIGHT(0x801c, false, true) && LIGHT(0x801c, true, true));
    EXPECT_THAT(dsp.take(),
                ElementsAre("gpio 0200080008000000", "gpio 0100001000100000", "gpio 0100001000000000"));
}

TEST_F(board, ringing_blinks_fast_and_wins_over_waiting_messages) {
    start("MSG_LED=2");
    msg_led_blinking(msg_led_mode::waiting_on);
    run_for(1500ms);
    msg_led_blinking(msg_led_mode::waiting_on);
    EXPECT_EQ(timer_check_timeout(), 500);
    run_for(500ms);

    msg_led_blinking(msg_led_mode::ringing_on);
    expect_blinking(2, 100ms);
    msg_led_blinking(msg_led_mode::ringing_off);
    expect_blinking(2, 2s);
    msg_led_blinking(msg_led_mode::ringing_on);
    msg_led_blinking(msg_led_mode::waiting_off);
    expect_blinking(2, 100ms);
    run_for(100ms);
    msg_led_blinking(msg_led_mode::ringing_off);
    expect_steady(2, 0);
}

TEST_F(board, hold_and_speaker_leds_blink_until_told_otherwise) {
    start("HOLD_LED=1\nSPK_LED=3");
    hold_led_blinking(true);
    expect_blinking(1, 500ms);
    hold_led_blinking(false);

    speaker_led(false);
    speaker_led_blinking(true);
    expect_blinking(3, 100ms);
    speaker_led(true);
    expect_steady(3, 1);
}

TEST_F(board, the_mute_led_can_be_the_run_led_instead) {
    start("MUTE_LED=4\nMUTE_LED_AS_RUN_LED=1");
    mute_led(true);
    expect_blinking(4, 100ms);
    run_led_blinking(true, 1s);
    expect_blinking(4, 1s);

    set("MUTE_LED_AS_RUN_LED", "0");
    mute_led(true);
    run_led_blinking(true, 1s);
    expect_steady(4, 1);
}

TEST_F(board, an_led_follows_the_hook_in_each_of_its_states) {
    start("");
    const auto light = create_led(5, false);
    emit_event(*light, "HookUp");
    emit_event(*light, "HookDown");
    EXPECT_THAT(gpio.take(), ElementsAre("5=0", "5=1", "5=0"));

    make_led_blinking(*light, 200ms);
    emit_event(*light, "HookUp");
    expect_steady(5, 1);
    emit_event(*light, "HookDown");
    expect_blinking(5, 200ms);
}

TEST_F(board, lines_are_read_and_their_interrupts_set_up) {
    EXPECT_EQ(read_gpio(10), -1);
    start("");
    gpio.set_level(10, 200);
    EXPECT_EQ(read_gpio(10), 200);
    EXPECT_TRUE(gpio_irq(6, true, 7, 8) && gpio_irq(6, false, 7, 8));
    gpio.fail("128");
    EXPECT_FALSE(gpio_irq(6, true, 7, 8));
    EXPECT_THAT(gpio.take(), ElementsAre("10?", "128 6 1", "129 7 8", "131 7 8", "128 6 0", "128 6 1"));
}

TEST_F(board, the_machine_id_comes_from_the_flash_chip) {
    EXPECT_EQ(gen_machine_id(), std::nullopt);
    fixture::device_node flash("/dev/fla", [](uint32_t code, std::span<uint8_t> record) {
        std::ranges::copy(std::array{0xab, 0x05, 0xf0}, record.begin());
        return platform::format("%x of %zu", code, record.size());
    });
    EXPECT_EQ(gen_machine_id(), "ab5f0" + std::string(13, '0'));
    EXPECT_THAT(flash.take(), ElementsAre("8900 of 16"));
    flash.fail("");
    EXPECT_EQ(gen_machine_id(), std::nullopt);
}

TEST_F(board, the_message_icon_blinks_and_the_others_stay) {
    fixture::ui_server server;
    ui_client phone;
    ASSERT_TRUE(ui_client_open(phone));
    phone_icons icons(phone);
    phone_icon(icons, true);
    miss_call_icon(phone, false);
    msg_icon(icons, true);
    run_for(5999ms);
    EXPECT_THAT(server.take(), ElementsAre("N:8", "F:4", "F:5", "N:6", "F:6", "N:6"));

    msg_icon(icons, false);
    run_for(1h);
    msg_icon(icons, true);
    EXPECT_THAT(server.take(), ElementsAre("F:6", "N:6"));
}

} // namespace
} // namespace oskel
