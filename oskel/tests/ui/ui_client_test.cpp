/*
 * Connects clients to a fake user interface server and checks both directions: which frames the
 * client's calls send, and which events arriving frames raise. Bytes from the server are put
 * together into frames, each frame is turned into a named event, and the event is looked up in the
 * handler table of the client's current state. Here that table sends everything to one handler,
 * which records it for the test. Loading a state also sets its time-out, so much of the testing
 * moves the fixture's clock.
 */
#include "ui/ui_client.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gmock/gmock.h>

#include "fixture/ui_server.h"
#include "ui/ui_output.h"
#include "ui/ui_protocol.h"

namespace oskel {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using fixture::texts;

struct screen : ui_client {
    texts events;
    std::function<void()> then;

    texts take() { return std::exchange(events, {}); }
};

// With a callback set, nothing is recorded, because the callback may have destroyed the screen.
// The 7 is there to be recognised where a handler's result is passed on.
int note(screen& s, std::string_view event, std::string_view argument) {
    if (const auto then = s.then)
        then();
    else
        s.events.push_back(std::string(event) + "(" + std::string(argument) + ")");
    return 7;
}

constexpr event_entry<screen> noting_state[] = {
    {"OnKeyPress", note}, {"OnSKeyPress", note}, {"OnInput", note}, {"OnTimedOut", note}, {"DialOut", note},
};

struct ui : Test, fixture::world {
    ui() { open(phone); }

    static void open(screen& s) {
        EXPECT_TRUE(ui_client_open(s));
        ui_client_load_state(s, "NOTING", noting_state, no_timeout);
    }

    fixture::ui_server server;
    screen phone;
};

TEST(ui_protocol, frames_carry_their_length_in_four_digits) {
    EXPECT_EQ(ui_client_frame('T', ""), "T0000");
    EXPECT_EQ(ui_client_frame('M', "twelve\nbytes"), "M0012twelve\nbytes");
}

TEST(ui_protocol, messages_become_events) {
    // A frame is a type letter, four digits of length and the text: C000212 is type C with the two
    // bytes "12". Keys with the codes 1 to 10 become numbers, while 11 is passed on as a key.
    // Unknown types and unexpected contents give no event. The last row needs its explicit length,
    // or the text would end before its zero byte.
    const std::pair<std::string, std::string> cases[] = {
        {"$0001U", "OnHookFlashUp()"},
        {"$0002UU", "OnHookFlashDown()"},
        {"$0000", ""},
        {"B00015", "OnKeyInBmpShow(5)"},
        {"C000212", "OnMenuChoice(12)"},
        {"I0003a b", "OnInput(a b)"},
        {"F0001Y", "OnActiveConn(Y)"},
        {"F0001N", "OnNoActiveConn(N)"},
        {"F0001X", ""},
        {"Z0001A", ""},
        {"K0001\x01", "OnRedefineKeyPress(1)"},
        {"K0001\n", "OnRedefineKeyPress(10)"},
        {"K0001\x0b", "OnKeyPress(\x0b)"},
        {"K00017", "OnKeyPress(7)"},
        {"K0001\xe9", "OnKeyPress(\xe9)"},
        {"K0001#", "OnPoundKeyPress(#)"},
        {"K0002u2", "OnUpDownKeyPress(u2)"},
        {"K0001\xc1", ""},
        {"K0001\xd2", ""},
        {std::string("K0001\0", 6), ""},
    };
    for (const auto& [frame, expected] : cases) {
        const auto event = ui_frame_event(frame);
        EXPECT_EQ(event ? std::string(event->name) + "(" + event->argument + ")" : "", expected);
    }
}

TEST_F(ui, sends_each_kind_of_message) {
    const texts items{"a", "", "b"};
    // The empty item keeps its line, so that the numbers of the items after it stay right.
    ui_client_menu(phone, items);
    ui_client_record_menu(phone, {});
    ui_client_pbook_menu(phone, items);
    // The position follows in a frame of its own, in hexadecimal: 26 is 1a.
    ui_client_menu_canlocate(phone, items, 26);
    EXPECT_THAT(server.take(), ElementsAre("M:a\n\nb", "R:", "B:a\n\nb", "M:a\n\nb", "p:1a"));

    // One call sends up to three frames. A limit of 0 sends no L frame, and a name in the wrong
    // case, such as "dtmf", sends no S frame.
    ui_client_input(phone, "Number:", "DTMF", 3);
    ui_client_input_password(phone, "PIN:", "ALPHABET", 0);
    ui_client_input(phone, "Name:", "dtmf", 0);
    EXPECT_THAT(server.take(), ElementsAre("I:Number:", "S:DTMF", "L:3", "P:PIN:", "S:ALPHABET", "I:Name:"));

    ui_client_set_daytime_type(phone, 123456);
    ui_client_display_bmp_photo(phone, 7);
    ui_client_cal_text_len(phone, std::string(600, 'x'));
    // Both values are cut to fit: the day and time to four characters, the text to 511.
    EXPECT_THAT(server.take(), ElementsAre("r:1234", "B:7", "l:" + std::string(511, 'x')));
}

TEST_F(ui, a_message_that_is_too_long_is_not_sent) {
    // The longest text that goes through; with five bytes for type and length it makes 8194, the
    // value returned for it below.
    const std::string longest(8189, 'x');
    EXPECT_EQ(ui_client_display(phone, longest + "x"), 0);
    // The newline between the two items is the one byte too many.
    EXPECT_EQ(ui_client_menu(phone, texts{longest, ""}), 0);
    // If the title does not fit, the frames for the kind of input and its length must not go out
    // alone.
    EXPECT_EQ(ui_client_input(phone, longest + "x", "DTMF", 1), 0);
    EXPECT_EQ(ui_client_display(phone, longest), 8194);
    EXPECT_THAT(server.take(), ElementsAre("T:" + longest));
}

TEST_F(ui, frames_are_put_together_from_pieces_and_an_over_long_one_is_skipped_whole) {
    // Sent byte by byte, so that header and text are both interrupted at every point.
    for (const char byte : std::string("I0005hello"))
        server.send_bytes({&byte, 1});
    // Fifty complete key frames serve as the text of one frame that is too long. If the client did
    // not skip all 300 bytes, they would show up as presses of 9.
    std::string keys;
    while (keys.size() < 300)
        keys += "K00019";
    server.send_bytes("I0300" + keys.substr(0, 100));
    // "K-001" has no valid length; reading resumes at the frame behind it, so keys 1 and 2 still
    // arrive.
    server.send_bytes(keys.substr(100) + "K-001K00011K00012");
    // One byte over the limit, so it is dropped, while the 255 bytes that follow are accepted.
    server.send('I', std::string(256, 'x'));
    server.send('I', std::string(255, 'x'));
    EXPECT_THAT(phone.take(), ElementsAre("OnInput(hello)", "OnKeyPress(1)", "OnKeyPress(2)",
                                          "OnInput(" + std::string(255, 'x') + ")"));
}

TEST_F(ui, a_burst_of_speaker_reports_is_one_press_for_the_first_client) {
    screen browser;
    open(browser);
    for (int report = 0; report < 3; ++report) {
        // Every report restarts a quiet time of 250 ms. The last one comes at 747 ms, so nothing
        // may happen at 996 ms and the press is due at 997 ms.
        run_for(249ms);
        server.press("R");
    }
    run_for(249ms);
    EXPECT_THAT(phone.take(), IsEmpty());
    run_for(1ms);
    EXPECT_THAT(phone.take(), ElementsAre("OnSKeyPress(R)"));
    run_for(1s);
    EXPECT_THAT(phone.take(), IsEmpty());
    EXPECT_THAT(browser.take(), IsEmpty());
}

TEST_F(ui, a_state_times_out_once) {
    // Plain numbers are seconds. With 0x40000000 added they are milliseconds, so 0x40000032 is 50
    // ms. Five million seconds are 5,000,000,000 ms, more than 32 bits can hold.
    const std::pair<int, milliseconds> cases[] = {{15, 15s}, {0x40000032, 50ms}, {5'000'000, 5'000'000s}};
    for (const auto& [timeout, time] : cases) {
        ui_client_load_state(phone, "A", noting_state, timeout);
        run_for(time - 1ms);
        EXPECT_THAT(phone.take(), IsEmpty());
        run_for(1ms);
        EXPECT_THAT(phone.take(), ElementsAre("OnTimedOut()"));
    }
    // A time-out of 0 expires at once and does not mean none, which gives the one event expected
    // below. The second set for A is taken back when B is loaded.
    ui_client_load_state(phone, "A", noting_state, 0);
    run_for(1h);
    ui_client_load_state(phone, "A", noting_state, 1);
    ui_client_load_state(phone, "B", noting_state, no_timeout);
    run_for(1h);
    EXPECT_THAT(phone.take(), ElementsAre("OnTimedOut()"));
}

TEST_F(ui, a_state_may_keep_its_data_and_name_its_time_out) {
    phone.state_data = "12";
    _ui_client_load_state(phone, "A", noting_state, 9, "DialOut", state_data_use::keep);
    // This call takes milliseconds, and it leaves both the data and the time-out's event name from
    // the load before in place. An ordinary load clears the data, as the end of the test shows.
    ui_client_Loadstate(phone, "B", noting_state, 20);
    run_for(20ms);
    EXPECT_THAT(phone.take(), ElementsAre("DialOut()"));
    EXPECT_EQ(phone.state_data, "12");
    ui_client_load_state(phone, "C", noting_state, no_timeout);
    EXPECT_EQ(phone.state_data, "");

    // The handler's result is passed through. Event names are matched with their case, and -1
    // means that no handler was found.
    EXPECT_EQ(ui_client_emit_event(phone, "DialOut"), 7);
    EXPECT_EQ(ui_client_emit_event(phone, "dialout"), -1);
}

TEST_F(ui, further_connections_lie_over_the_first_and_give_it_back_with_its_state) {
    phone.state_data = "idle";
    // The returned value holds the state that the second connection covers, and it must be handed
    // back when that connection is closed.
    auto saved = ui_client_open2(phone);
    ASSERT_TRUE(saved && ui_client_open3(phone));
    ui_client_load_state(phone, "CALL", noting_state, no_timeout);
    // Ordinary output goes to the second connection while it is open, display2 output to the
    // third. Input is accepted from all three.
    ui_client_display(phone, "call");
    ui_client_display2(phone, "volume");
    EXPECT_THAT(server.take(1), ElementsAre("T:call"));
    EXPECT_THAT(server.take(2), ElementsAre("T:volume"));
    for (const int connection : {0, 1, 2})
        server.press("5", connection);
    EXPECT_THAT(phone.take(), SizeIs(3));

    // Closed in the reverse order of opening. Giving back the saved state restores its name along
    // with its data.
    ui_client_close3(phone);
    ui_client_close2(phone, std::move(*saved));
    EXPECT_THAT(server.connections(), ElementsAre(0));
    EXPECT_EQ(phone.state_name + "/" + phone.state_data, "NOTING/idle");
    EXPECT_EQ(ui_client_display2(phone, "lost"), -1);

    server.stop_listening();
    // Failed attempts to open must not harm the connection that is still there, which the last
    // message proves by arriving on it.
    EXPECT_FALSE(ui_client_open(phone) || ui_client_open2(phone) || ui_client_open3(phone));
    ui_client_display(phone, "idle");
    EXPECT_THAT(server.take(0), ElementsAre("T:idle"));
}

TEST_F(ui, a_handler_may_destroy_its_client) {
    // Once with the handler called for a key, once for a time-out, as the two reach it by
    // different ways.
    for (const bool by_timer : {false, true}) {
        auto browser = std::make_unique<screen>();
        open(*browser);
        ui_client_load_state(*browser, "PAGE", noting_state, 1);
        // The client is gone when the handler returns, so whoever called it must not use the
        // client again.
        browser->then = [&] { browser.reset(); };
        if (!by_timer)
            server.send_bytes("K00011K00012");
        run_for(1s);
        EXPECT_THAT(server.connections(), ElementsAre(0));
    }
}

TEST_F(ui, a_server_that_goes_in_the_middle_of_a_frame_leaves_the_loop_idle) {
    // The frame announces five bytes and brings two, so it must never become an event.
    server.send_bytes("I0005he");
    server.hang_up();
    // Nothing may be left ready: a closed connection that stayed registered would wake the loop on
    // every turn.
    EXPECT_EQ(poll_socks(0), 0);
    EXPECT_THAT(phone.take(), IsEmpty());
    EXPECT_EQ(ui_client_display(phone, "anyone?"), -1);
}

TEST_F(ui, closing_leaves_the_state_and_can_ask_for_the_main_menu) {
    mkfifo(root.path("/etc/ipin").c_str(), 0600);
    // The reading end is opened first, since a fifo without a reader blocks or refuses its writer.
    // O_NONBLOCK lets this open return before there is a writer.
    const platform::unique_fd commands(::open(root.path("/etc/ipin").c_str(), O_RDONLY | O_NONBLOCK));
    ui_client_load_state(phone, "A", noting_state, 1);
    ui_client_close_show_mainmenu(phone);
    // The state's pending time-out of one second must be gone, or it would fire for a state that
    // has been left.
    EXPECT_EQ(timer_check_timeout(), -1);
    EXPECT_EQ(ui_client_emit_event(phone, "DialOut"), -1);
    EXPECT_THAT(server.connections(), IsEmpty());

    // Longer than the command, so that surplus bytes would show in the count; SHOW_MAINMENU is 13
    // characters.
    std::string command(20, '-');
    EXPECT_EQ(read(commands.get(), command.data(), command.size()), 13);
    EXPECT_THAT(command, StartsWith("SHOW_MAINMENU"));
}

} // namespace
} // namespace oskel
