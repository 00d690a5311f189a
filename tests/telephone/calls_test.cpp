/*
 * Plays everyday calls between whole telephones on one server: plain, held, missed, refused,
 * transferred and conference calls, and calls on two lines. The tests act through hooks and keys
 * and then wait for what the screen, lamps, tones and voices show. Each person's voice has its own
 * frequency, so hears() can tell who is heard, and an empty set stands for silence. Every step
 * relies on the state that the one before has reached, so their order matters.
 */
#include <gmock/gmock.h>

#include "office.h"

namespace office {
namespace {

struct two_telephones : fixture {
    // The telephones are members, so all of them have been started before the first is waited for,
    // and they come up side by side.
    void SetUp() override {
        a.wait_until_ready();
        b.wait_until_ready();
    }

    telephone a{alice};
    telephone b{bob};
};

struct three_telephones : two_telephones {
    void SetUp() override {
        // This override replaces the one of the base, which must be called for `a` and `b` to be
        // ready as well.
        two_telephones::SetUp();
        c.wait_until_ready();
    }

    telephone c{carol};
};

TEST_F(two_telephones, a_call_rings_with_the_phonebook_name_carries_voice_and_ends_in_the_call_lists) {
    a.lift();
    a.dial_number("102");
    ASSERT_TRUE(a.has("tone", "ringback"));
    ASSERT_TRUE(b.has("path", "speaker"));
    b.answer("Alice\n101");
    expect_conversation(a, b);
    ASSERT_TRUE(a.shows("00:00:0"));
    // The sum is empty only when both are: no ringback is left at the caller and no ringing at the
    // callee.
    EXPECT_EQ(a.state("tone") + b.state("melody"), "");
    EXPECT_EQ(b.state("path"), "handset");

    a.press("5");
    ASSERT_TRUE(b.reports("dtmf-received", "5"));
    a.press("mute");
    ASSERT_TRUE(a.lights("mute"));
    ASSERT_TRUE(b.hears({}));

    a.hang_up();
    ASSERT_TRUE(b.has("tone", "busy"));
    b.hang_up();
    a.expect_idle();
    b.expect_idle();

    a.press("enter");
    ASSERT_TRUE(a.has("menu", "record"));
    ASSERT_TRUE(a.shows(" 102"));
    b.press("menu");
    ASSERT_TRUE(b.shows("Received calls"));
    b.press("2");
    ASSERT_TRUE(b.shows(" 101"));
}

TEST_F(two_telephones, a_caller_outside_the_phonebook_shows_and_is_listed_by_the_name_that_it_gives) {
    // 104 is in no phonebook, so the name can come only from the call itself. Its quotes and
    // spaces test the encoding on the way to the call list: a space is posted as + and a quote as
    // %22.
    const person ann{"104", "Ann \"Bo\" Lee", 1300};
    telephone d(ann, account(0, ann.number) + "SIP_CONTACT0_DISPLAY_NAME=" + ann.name + '\n');
    d.wait_until_ready();
    call(d, b);
    d.hang_up();
    ASSERT_TRUE(b.has("tone", "busy"));
    b.hang_up();
    b.expect_idle();

    const std::vector<std::string> posts = b.history("http");
    ASSERT_FALSE(posts.empty());
    EXPECT_THAT(posts.back(),
                testing::StartsWith("POST /oskel/calllist_add.xml number=104&name=Ann+%22Bo%22+Lee&"));
    EXPECT_THAT(posts.back(), testing::EndsWith("&type=call_in"));
}

TEST_F(two_telephones, a_held_call_is_silent_until_it_is_taken_back) {
    call(a, b);
    // Each side holds once. std::tie passes references, so the same call goes through both rounds.
    for (const auto& [holder, held] : {std::tie(a, b), std::tie(b, a)}) {
        holder.press("hold");
        ASSERT_TRUE(holder.shows("HOLDING"));
        ASSERT_TRUE(holder.lights("hold"));
        ASSERT_TRUE(held.has("melody", "/usr/au/music.au"));
        // The held side plays its music from a file of its own, as a melody, so neither handset
        // hears a voice.
        ASSERT_TRUE(holder.hears({}));
        ASSERT_TRUE(held.hears({}));

        holder.press("hold");
        ASSERT_TRUE(held.has("melody", ""));
        expect_conversation(a, b);
    }
}

TEST_F(two_telephones, a_missed_call_shows_on_the_screen_and_the_led_and_is_returned_from_its_list) {
    a.lift();
    a.dial_number("102");
    ASSERT_TRUE(a.has("tone", "ringback"));
    a.hang_up();
    ASSERT_TRUE(b.shows("1 CALLS MISSED"));
    ASSERT_TRUE(b.has("melody", ""));
    // Counted once the ringing is over. Two more entries after that show that the lamp goes on for
    // the missed call and not just for the ring.
    const size_t blinks_of_the_ring = b.history("led.message").size();
    ASSERT_TRUE(
        support::eventually([&] { return b.history("led.message").size() >= blinks_of_the_ring + 2; }));

    b.press("up");
    ASSERT_TRUE(b.shows(" 101"));
    b.press("enter");
    a.answer("Bob");
    expect_conversation(a, b);
    ASSERT_TRUE(b.lights("speaker"));

    b.press("speaker");
    b.expect_idle();
    // Returning the call has also put out the lamp for the missed one.
    EXPECT_EQ(b.state("led.message"), "");
}

TEST_F(two_telephones, the_phonebook_and_voice_mail_keys_place_calls_and_do_not_disturb_refuses_them) {
    // The voice mail number is Alice's, so the message key has to ring her telephone.
    telephone c(carol, "VOICE_MAIL_NUMBER=101\n" + account(0, carol.number));
    c.wait_until_ready();
    b.switch_on_do_not_disturb();

    c.lift();
    ASSERT_TRUE(c.has("tone", "dial"));
    c.press("phonebook");
    ASSERT_TRUE(c.shows("Alice 101\nBob 102"));
    // Picks the second entry, Bob, who refuses the call: Carol gets the busy tone, and Bob's
    // telephone notes a missed call without ever having rung.
    c.press("2");
    ASSERT_TRUE(c.has("tone", "busy"));
    ASSERT_TRUE(b.shows("1 CALLS MISSED"));
    EXPECT_TRUE(b.history("melody").empty());
    c.hang_up();
    c.expect_idle();

    c.press("message");
    a.answer("Carol");
    expect_conversation(a, c);
}

TEST_F(three_telephones, hanging_up_after_the_number_transfers_the_call_blindly) {
    call(a, b);
    b.press("transfer");
    b.dial_number("103");
    // The hint must be there before the handset goes down, since hanging up is what completes the
    // transfer.
    ASSERT_TRUE(b.shows("HANGUP FOR BLNDXFR"));
    b.hang_up();

    // Carol's telephone shows Alice, the party passed on, and not Bob, who dialled.
    c.answer("Alice");
    expect_conversation(a, c);
    b.expect_idle();
}

TEST_F(three_telephones, hanging_up_after_a_consultation_joins_the_two_others) {
    call(a, b);
    b.press("transfer");
    b.dial_number("103");
    // Here it shows Bob, because he talks to Carol first, while Alice waits in silence.
    c.answer("Bob");
    expect_conversation(b, c);
    ASSERT_TRUE(a.hears({}));

    b.hang_up();
    expect_conversation(a, c);
    b.expect_idle();

    a.hang_up();
    ASSERT_TRUE(c.has("tone", "busy"));
    c.hang_up();
    a.expect_idle();
    c.expect_idle();
}

TEST_F(three_telephones, in_a_conference_each_hears_the_two_others_and_two_go_on_when_one_leaves) {
    call(a, b);
    a.press("flash");
    a.dial_number("103");
    c.answer("Alice");
    expect_conversation(a, c);

    a.press("conf");
    ASSERT_TRUE(a.shows("CONFERENCE"));
    // Two frequencies at each handset, and never its own, prove that all three are joined.
    ASSERT_TRUE(a.hears({bob.voice, carol.voice}));
    ASSERT_TRUE(b.hears({alice.voice, carol.voice}));
    ASSERT_TRUE(c.hears({alice.voice, bob.voice}));

    c.hang_up();
    expect_conversation(a, b);
    a.hang_up();
    ASSERT_TRUE(b.has("tone", "busy"));
    a.expect_idle();
}

TEST_F(two_telephones, a_third_with_two_lines_places_and_takes_calls_on_each) {
    // The accounts 2 and 3 have the numbers 201 and 202, reached by the keys f1 and f2 and shown
    // as LINE1 and LINE2.
    telephone c(carol, "TELLINE=2\nGLOBAL_PB=1\n" + account(2, "201") + account(3, "202"));
    c.wait_until_ready();

    for (const std::string line : {"1", "2"}) {
        c.press("f" + line);
        ASSERT_TRUE(c.shows("LINE" + line + ':'));
        c.dial_number("101");
        // No phonebook has these numbers, so the number has to stand at the start of a row. It
        // also proves which line the call left on: 201 for f1, 202 for f2.
        a.answer("\n20" + line);
        expect_conversation(a, c);
        ASSERT_TRUE(c.shows("  LINE" + line));
        c.press("speaker");
        ASSERT_TRUE(a.has("tone", "busy"));
        a.hang_up();
        c.expect_idle();

        b.lift();
        b.dial_number("20" + line);
        c.answer("LINE" + line + " Bob\n102");
        expect_conversation(b, c);
        c.hang_up();
        ASSERT_TRUE(b.has("tone", "busy"));
        b.hang_up();
        b.expect_idle();
        c.expect_idle();
    }

    // Written while the telephone runs, so the phonebook key has to show an entry that was not
    // there at the start.
    c.root().write("/etc/phonebook2", "101 Office\n");
    c.press("phonebook");
    ASSERT_TRUE(c.shows("Office 101"));
    // Office comes after the three colleagues. The call arrives from 202, so an entry of this
    // second phonebook goes out on the second line.
    c.press("4");
    ASSERT_TRUE(a.shows("\n202"));
}

} // namespace
} // namespace office
