/*
 * Checks the codes that start with a star: those that speak an address, and *99, which locks and
 * unlocks the keypad. Keys go in through press(), and the outcome is read from the screen's name,
 * the display text, the saved LOCK setting and the commands to the agent. The clock is moved by
 * hand, so the time limits are checked to the second. The locked scenarios begin in
 * start_locked(), which proves the lock is on before anything else happens.
 */
#include "platform/text.h"
#include "telephone.h"

namespace fixture {
namespace {

struct star_code : telephone {
    // The names of the recordings played in that time.
    std::string spoken(std::chrono::seconds time) {
        // The time has to pass first, since take() returns only what the player has been sent by
        // then. A command that ends in "/dot.au" yields "dot ".
        run_for(time);
        std::string names;
        for (const auto& command : mpd.take()) {
            if (command.starts_with("define digit"))
                names.append(platform::before(command.substr(command.rfind('/') + 1), '.')).append(" ");
        }
        return names;
    }
};

TEST_F(star_code, speaks_the_addresses) {
    start({{"@br0_ip", "10.0.0.7"}, {"@eth1_ip", "1.2"}});
    press("*00");
    // No LAN_PORT_DEV is set yet, so a single 0 is spoken in place of the address of br0.
    EXPECT_EQ(spoken(14s), "0 ");
    EXPECT_EQ(screen(), "STAR CMD STATE");
    run_for(1s);
    EXPECT_EQ(screen(), "IDLE");

    set("LAN_PORT_DEV", "br0");
    press("*00");
    EXPECT_EQ(spoken(15s), "1 0 dot 0 dot 0 dot 7 ");
    press("*02");
    EXPECT_EQ(spoken(15s), "1 dot 2 ");
    // This holds for an empty list too: it rules out other commands but does not require an "hd".
    EXPECT_THAT(sent(), testing::Each("hd"));
}

TEST_F(star_code, an_unknown_one_does_nothing_but_end_a_dialling_without_a_line) {
    start({{"PHONE_LOCK", "0"}});
    open_dialling();
    press("*99");
    EXPECT_EQ(screen(), "DIALING");
    EXPECT_THAT(sent(), IsEmpty());
    hang_up();

    agent("RSIP");
    press("*55");
    EXPECT_EQ(screen(), "IDLE");
}

struct keypad_lock : telephone {
    void start_locked(settings given = {}) {
        // insert() leaves existing keys alone, so a PHONE_LOCK or LOCK that a test passes itself
        // wins over these.
        given.insert({{"PHONE_LOCK", "1"}, {"LOCK", "1"}});
        start(given);
        ASSERT_EQ(text(), "    LOCKED");
    }
};

TEST_F(keypad_lock, the_same_code_locks_and_unlocks) {
    start({{"PHONE_LOCK", "1"}});
    open_dialling();
    press("*99");
    EXPECT_THAT(sent(), ElementsAre("hu"));
    EXPECT_EQ(text(), "    LOCKED");
    EXPECT_EQ(saved("LOCK"), "1");

    press("555#9*98");
    write_fifo("D555\n");
    // The pause gives a delayed dialling command time to show up before the list is checked.
    run_for(10s);
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_EQ(text(), "    LOCKED");

    press("*99");
    EXPECT_EQ(text(), "  MORV PHONE");
    EXPECT_EQ(saved("LOCK"), "0");
}

TEST_F(keypad_lock, a_password_is_asked_for_and_waited_for) {
    start_locked({{"LOCK_PASSWD", "secret"}});
    press("*99");
    EXPECT_THAT(shown(), Contains("P:ALPHABET:PASSWD:"));
    ui.send('I', "secre");
    EXPECT_EQ(text(), "PASSWORD ERROR!");
    run_for(1s);
    EXPECT_EQ(text(), "    LOCKED");

    // A key restarts the 15 seconds: after 14 s, a key and another 14 s the prompt is still there,
    // and one second more ends it.
    press("*99");
    run_for(14s);
    press("1");
    run_for(14s);
    EXPECT_EQ(screen(), "INPUTING PASSWORD");
    run_for(1s);
    EXPECT_EQ(screen(), "LOCKED STATE");

    press("*99");
    ui.send('I', "secret");
    EXPECT_EQ(screen(), "IDLE");
    EXPECT_EQ(saved("LOCK"), "0");
}

TEST_F(keypad_lock, the_idle_screen_rotates_after_it) {
    start_locked({{"DND", "1"}});
    agent(R"(CDR I 555 "Bob" 0 0)");
    press("*99");
    EXPECT_EQ(text(), "1 CALLS MISSED");
    run_for(2s);
    EXPECT_EQ(text(), "     DND");
}

TEST_F(keypad_lock, calls_are_rejected_until_it_is_open) {
    start_locked({{"LOCK_PASSWD", "secret"}});
    // The keys add up over the rounds, so the call arrives on the locked screen, then after "*",
    // then after the whole of "*99", when the password is being asked for.
    for (const char* keys : {"", "*", "99"}) {
        press(keys);
        agent_reports({"ci(555,Bob)", "rg1"});
        EXPECT_THAT(sent(), ElementsAre("DND")) << screen();
    }
    EXPECT_EQ(melody(), "");
}

TEST_F(keypad_lock, a_wrong_code_that_fits_a_rule_does_not_keep_the_right_one_out) {
    start_locked({{"DIAL_PLAN", "*1x:"}});
    press("*12");
    EXPECT_EQ(screen(), "LOCKED STATE");
    press("*99");
    EXPECT_EQ(screen(), "IDLE");
}

// Under these plans a configured rule completes "*9" first, or takes "*99" as a number.
struct keypad_lock_under_a_plan : keypad_lock, testing::WithParamInterface<const char*> {};

TEST_P(keypad_lock_under_a_plan, opens_with_its_code_and_no_other) {
    start_locked({{"DIAL_PLAN", GetParam()}});
    // This shares its first two keys with the right code, so a lock that opened on "*9" would be
    // caught here.
    press("*98");
    EXPECT_EQ(screen(), "LOCKED STATE");
    EXPECT_EQ(text(), "    LOCKED");

    press("*99");
    EXPECT_EQ(screen(), "IDLE");
    EXPECT_EQ(saved("LOCK"), "0");
}

INSTANTIATE_TEST_SUITE_P(plans, keypad_lock_under_a_plan, testing::Values("x.:", "xx:", "xxx:"));

} // namespace
} // namespace fixture
