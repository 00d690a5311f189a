#include "devices/audio.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <csignal>

#include <gmock/gmock.h>

#include "devices/file_playback.h"
#include "devices/gpio.h"
#include "devices/led.h"
#include "devices/tones.h"
#include "fixture/device_nodes.h"
#include "runtime/itimer.h"

namespace oskel {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using fixture::texts;
using platform::unique_fd;

struct audio_start : Test, fixture::world {};

TEST_F(audio_start, tries_a_missing_dsp_every_five_seconds) {
    fixture::mpd_fifo mpd;
    EXPECT_FALSE(create_audio());
    switch_to_speaker(false);
    EXPECT_FALSE(gen_tone(tone::dial) || dsp_play_dtmf('1', true) || dsp_play_music("ring") ||
                 dsp_stop_music() || dsp_play_digit("1") || set_gain(1) || LIGHT(0x8001, false, true));
    run_for(7s);

    fixture::dsp_node dsp;
    run_for(2999ms);
    EXPECT_THAT(dsp.take(), IsEmpty());
    run_for(1ms);
    EXPECT_THAT(dsp.take(), ElementsAre("read filter", "mode 0", "mic 0x100", "path 0", "gain 1",
                                        "gpio setup 000000003e000000"));
    EXPECT_EQ(timer_check_timeout(), -1);
}

TEST_F(audio_start, gives_up_without_the_media_player) {
    fixture::dsp_node dsp;
    EXPECT_FALSE(create_audio());
    EXPECT_EQ(audio, nullptr);
    EXPECT_EQ(timer_check_timeout(), -1);
}

struct sound : Test, fixture::world {
    sound() {
        EXPECT_TRUE(create_audio() && gpio_init());
        dsp->take();
    }

    std::optional<fixture::dsp_node> dsp{std::in_place};
    fixture::gpio_node gpio;
    fixture::mpd_fifo mpd;
};

TEST_F(sound, each_path_has_its_own_sequence_and_gains) {
    root.write("/etc/syscfg", "VPDSP_VGC_MIC=0x12\nVPDSP_VGC_H_MIC=010\nVPDSP_VGC_E=3\n"
                              "RING_VOL=5\nSPEAKER_VOL=4\nHEADSET_VOL=0\nHANDSET_VOL=\n");
    headset_enable = 9;
    switch_to_handset();
    switch_to_speaker(true);
    EXPECT_THAT(dsp->take(),
                ElementsAre("mute 0", "path 1", "mic 0x112", "mode 64", "write filter", "gain 5"));
    EXPECT_EQ(clock.elapsed(), 60ms);

    switch_to_headset();
    EXPECT_THAT(dsp->take(), ElementsAre("path 7", "mic 0x108", "read filter", "mode 0", "gain 0"));
    EXPECT_THAT(gpio.take(), ElementsAre("9=0"));
    switch_to_speaker(false);
    EXPECT_THAT(dsp->take("gain"), ElementsAre("gain 4"));
    EXPECT_TRUE(dsp->got_its_filter_back());

    switch_to_handset();
    EXPECT_THAT(dsp->take(), ElementsAre("read filter", "mode 0", "mic 0x103", "path 0", "gain 1"));
    headset_ctl(true);
    set("HEADSET_CTL", "0");
    headset_ctl(true);
    EXPECT_THAT(gpio.take(), ElementsAre("9=1", "9=0"));
}

TEST_F(sound, a_switch_ends_the_mute) {
    set("MUTE_LED", "4");
    led_init();
    audio->muted = dsp_mute(mute_mode::microphone);
    EXPECT_EQ(gpio.level(4), 1);
    switch_to_speaker(true);
    EXPECT_FALSE(audio->muted);

    dsp->take();
    dsp_mute(mute_mode::ringer);
    EXPECT_EQ(gpio.level(4), 0);
    switch_to_speaker(true);
    EXPECT_THAT(dsp->take(), ElementsAre("mute 2", "mute 0"));
}

TEST_F(sound, a_refused_path_is_tried_eleven_times_and_does_not_count_as_set) {
    dsp->fail("path", 11 + 10);
    switch_to_headset();
    EXPECT_EQ(dsp->take(), texts(11, "path 7"));
    EXPECT_EQ(clock.elapsed(), 1s);

    switch_to_headset();
    EXPECT_THAT(dsp->take("gain"), ElementsAre("gain 1"));
    EXPECT_EQ(audio->path, audio_path::headset);
}

TEST_F(sound, the_reminder_beeps_until_it_is_stopped) {
    const texts beep{"tone 0x80000000", "tone 0x0", "tone 0x80000000", "tone 0x80000004"};
    gen_indication_tone(10);
    run_for(9999ms);
    EXPECT_EQ(dsp->take(), beep);
    run_for(1ms);
    stop_indication();
    run_for(1h);
    EXPECT_EQ(dsp->take(), beep);
}

TEST_F(sound, a_digit_waits_until_the_one_before_has_been_reported) {
    dsp_play_dtmf('0', true);
    dsp_play_dtmf('#', true);
    dsp->report_digit_played();
    EXPECT_THAT(dsp->take(), ElementsAre("dtmf 0x8300", "dtmf 0x830b"));
    dsp->report_digit_played();
    EXPECT_THAT(dsp->take(), ElementsAre("dtmf 0x8300", "dtmf 0x830c"));

    dsp_play_dtmf('*', false);
    for (int report = 0; report < 4; ++report)
        dsp->report_digit_played();
    EXPECT_THAT(dsp->take(), ElementsAre("dtmf 0x8300", "dtmf 0x810a", "mute 0"));

    audio->muted = true;
    dsp_play_dtmf('9', false);
    dsp->report_digit_played();
    EXPECT_THAT(dsp->take(), ElementsAre("dtmf 0x8300", "dtmf 0x8109"));
}

TEST_F(sound, the_digit_queue_is_bounded_and_nothing_unplayable_blocks_it) {
    EXPECT_FALSE(dsp_play_dtmf('x', false));
    dsp->fail("dtmf 0x8101");
    EXPECT_FALSE(dsp_play_dtmf('1', false));
    for (int count = 0; count < 127; ++count)
        ASSERT_TRUE(dsp_play_dtmf('2', false));
    EXPECT_FALSE(dsp_play_dtmf('3', false));
    clear_dtmf_buf();
    dsp_play_dtmf('4', false);
    dsp_stop_music();
    dsp_play_dtmf('5', false);
    EXPECT_THAT(dsp->take("dtmf 0x81"),
                ElementsAre("dtmf 0x8101", "dtmf 0x8102", "dtmf 0x8104", "dtmf 0x8105"));
}

TEST_F(sound, music_is_defined_and_played_by_the_media_player) {
    EXPECT_TRUE(dsp_play_music("/usr/au/ring1") && audio->music);
    EXPECT_TRUE(dsp_stop_music() && !audio->music);
    EXPECT_THAT(mpd.take(),
                ElementsAre("define music -loop 1 -A /usr/au/ring1", "stop", "play music", "stop"));
}

TEST_F(sound, a_character_is_spoken_every_800_ms_in_the_telephones_language) {
    set("LANG", "fr_FR");
    dsp_play_digit("7x.");
    run_for(1599ms);
    EXPECT_THAT(mpd.take(), ElementsAre("stop", "define digit -A /usr/au/digit/7.au", "play digit"));
    set("LANG", "zh_CN");
    run_for(1h);
    EXPECT_THAT(mpd.take(),
                ElementsAre("stop", "stop", "define digit -A /usr/au/digit/dot.zh_CN", "play digit", "stop"));

    dsp_play_digit("12");
    dsp_stop_music();
    run_for(1h);
    EXPECT_THAT(mpd.take(), ElementsAre("stop"));
}

TEST_F(sound, outlives_the_media_player_and_the_dsp) {
    mpd.close();
    dsp.reset();
    fixture::settle();
    EXPECT_FALSE(gen_tone(tone::busy));
    dsp_play_music("/usr/au/ring1");

    fixture::mpd_fifo restarted;
    dsp_stop_music();
    EXPECT_THAT(restarted.take(), ElementsAre("stop"));
}

struct playback : sound {
    unique_fd new_output() {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
        input.reset(ends[0]);
        return unique_fd(ends[1]);
    }

    texts tick() {
        raise(SIGALRM);
        fixture::settle();
        texts packets;
        char packet[256];
        for (ssize_t size = 0; (size = recv(input.get(), packet, sizeof packet, MSG_DONTWAIT)) > 0;)
            packets.emplace_back(packet, size);
        return packets;
    }

    static std::string packet(std::string start) { return start.append(128 - start.size(), '\0'); }

    unique_fd input;
};

TEST_F(playback, sends_four_packets_a_tick_and_stops_its_timer_at_the_end) {
    using namespace std::string_literals;
    root.write("/tmp/tune.au", std::string(160, 'x') + "abc");
    EXPECT_FALSE(dsp_playback_file(new_output(), root.path("/tmp/tune.wav")));
    ASSERT_TRUE(dsp_playback_file(new_output(), root.path("/tmp/tune")) && start_itimer(1h, 1h));

    EXPECT_THAT(tick(), ElementsAre(packet("\1\0\24\0\0\0"s + std::string(40, 'x')), _, _, _));
    EXPECT_THAT(dsp->take(), IsEmpty());
    EXPECT_THAT(tick(), ElementsAre(packet("\1\0\24\4\120\0ba"s)));
    EXPECT_THAT(dsp->take(), ElementsAre("stop 0xff0000"));
    itimerval left{};
    getitimer(ITIMER_REAL, &left);
    EXPECT_EQ(left.it_value.tv_sec, 0);
}

TEST_F(playback, moves_on_through_the_digits_that_have_a_recording) {
    set("LANG", "zh_TW");
    root.write("/usr/au/digit/1.zh_TW", "yy");
    root.write("/usr/au/digit/1.au", "nn");
    root.write("/usr/au/digit/dot.au", "..");
    ASSERT_TRUE(dsp_playback_digits(new_output(), "1x2."));
    EXPECT_THAT(tick(), ElementsAre(HasSubstr("yy"), HasSubstr("..")));
}

} // namespace
} // namespace oskel
