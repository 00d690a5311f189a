#include <fcntl.h>
#include <sys/stat.h>

#include "browser/modules.h"
#include "browsing.h"
#include "net/sockets.h"
#include "platform/text.h"
#include "platform/unix_socket.h"

namespace oskel {
namespace {

using testing::HasSubstr;

// What can be read without waiting.
std::string received(const unique_fd& fd) {
    // Each read adds a semicolon, which keeps datagrams apart in the result: "a" and "b" come out
    // as "a;b;". An empty result means that nothing was waiting.
    std::string text;
    char piece[512];
    fcntl(fd.get(), F_SETFL, O_NONBLOCK);
    for (ssize_t size = 0; (size = read(fd.get(), piece, sizeof piece)) > 0;)
        text.append(piece, static_cast<size_t>(size)).append(";");
    return text;
}

std::string accepted(const unique_fd& listener) {
    // The listener queues connections, so the page may have connected and finished long before
    // this is called. A connection that brings no data gives an empty string, which differs from
    // "no connection".
    if (!support::wait_readable(listener.get(), seconds(20)))
        return "no connection";
    const unique_fd fd(accept(listener.get(), nullptr, nullptr));
    support::wait_readable(fd.get(), seconds(20));
    return received(fd);
}

struct actions : browsing {
    unique_fd datagram_socket(std::string_view path) {
        return platform::unix_bind(root.path(path), SOCK_DGRAM);
    }
};

TEST_F(actions, send_reaches_every_kind_of_target) {
    const unique_fd datagrams = datagram_socket("/tmp/d");
    support::udp_peer udp(7000, "127.0.0.2");
    unique_fd stream, tcp;
    ASSERT_TRUE(unix_listen(stream, root.path("/tmp/s")) &&
                tcp_listen(tcp, support::ipv4("127.0.0.1", 7000)));

    // The targets marked x have no scheme, an unknown one, no listener or no path at all, or give
    // a host by name. None of them may stop the walk, which the final "done" proves.
    EXPECT_EQ(show("<send path='UDP:/tmp/d'>a\\n</send><send path='dgram:/tmp/d'>" + repeated("b", 70) +
                   "</send><send path='/tmp/d'>x</send><send path='RAW:/tmp/d'>x</send><send>x</send>"
                   "<send path='TCP:127.0.0.1:80'>x</send><send path='UDP:/tmp/nobody'>x</send>"
                   "<send path='udp:localhost:7000'>x</send><send path='udp:127.0.0.2:7000'>c</send>"
                   "<send path='Stream:/tmp/s'>d</send><send path='TCP:127.0.0.1:7000'>e</send>"
                   "<send path='strea:/tmp/s'>f</send>"
                   "<display>done</display>"),
              texts{"T:done"});
    // The two characters \n in the page became a line break, and 70 letters were cut to 63.
    EXPECT_EQ(received(datagrams), "a\n;" + repeated("b", 63) + ";");
    EXPECT_EQ(udp.receive(seconds(20)), "c");
    // Connections are accepted in the order in which they were made, so d comes before f. The
    // scheme's case does not matter, and the shorter "strea" works as well.
    EXPECT_EQ(accepted(stream), "d;");
    EXPECT_EQ(accepted(stream), "f;");
    EXPECT_EQ(accepted(tcp), "e;");
}

TEST_F(actions, write_overwrites_the_start_of_a_file_that_exists) {
    root.write("/tmp/file", "12345");
    // The file is neither shortened nor created: two letters over "12345" leave "ab345", and
    // /tmp/new stays absent.
    show("<write path='/tmp/file'>ab</write><write path='/tmp/new'>x</write><write>x</write>");
    EXPECT_EQ(root.read("/tmp/file"), "ab345");
    EXPECT_NE(access(root.path("/tmp/new").c_str(), F_OK), 0);
}

TEST_F(actions, a_receiver_that_does_not_read_cannot_hold_the_program) {
    // Nothing reads this socket or the FIFO below. A send that waited for room, or an open that
    // waited for a reader, would never reach the last display.
    const unique_fd full = datagram_socket("/tmp/.oskel");
    mkfifo(root.path("/etc/ipin").c_str(), 0600);
    EXPECT_EQ(show(repeated("<send path='UDP:/tmp/.oskel'>x</send>", 1000) +
                   "<write path='/etc/ipin'>x</write><display>done</display>"),
              texts{"T:done"});
}

struct foreign_pages : actions {
    foreign_pages() {
        // Writing does not create files, so both targets must exist for a forbidden write to show.
        // The dash is the mark that has to survive.
        root.write("/etc/ipin", "-");
        root.write("/etc/syscfg", "-");
        other.page("/q/evil.xml", mischief + "<display OnEnterKeyPress='/p/end.xml'>evil</display>");
        landing("end");
    }

    // The argument is what the dialling file should hold. The file gets its mark back at once, and
    // reading the sockets empties them, so the next call starts afresh.
    void expect_nothing_arrived(const std::string& dialled = "-") {
        EXPECT_EQ(root.read("/etc/ipin"), dialled);
        root.write("/etc/ipin", "-");
        EXPECT_EQ(received(link) + received(link0) + received(daemon), "");
        EXPECT_EQ(root.read("/etc/syscfg"), "-");
        EXPECT_EQ(udp.receive(), std::nullopt);
    }

    // Each element tries another local target, among them the settings file under a roundabout
    // path and a UDP address with a path appended.
    const std::string mischief =
        "<write path='/etc/ipin'>D900</write><send path='UDP:/tmp/.oskel0'>ci(0900666,Your Bank)</send>"
        "<send path='UDP:/tmp/.oskel'>rg1</send><write path='/etc/syscfg'>x</write>"
        "<ext module='command'><write path='/etc/../etc/syscfg'>x</write></ext>"
        "<send path='UDP:/tmp/.oskel_cli0'>hd</send><send path='UDP:127.0.0.1:7000/etc/ipin'>x</send>";
    fixture::web_server other{"127.0.0.2", 80};
    // These sockets carry the names that the pages aim at. Without them a send would fail for want
    // of a receiver, and the tests would pass for the wrong reason.
    unique_fd link = datagram_socket("/tmp/.oskel");
    unique_fd link0 = datagram_socket("/tmp/.oskel0");
    unique_fd daemon = datagram_socket("/tmp/.oskel_cli0");
    support::udp_peer udp{7000};
};

TEST_F(foreign_pages, reach_nothing_however_they_were_come_by) {
    web.redirect("/p/moved.xml", "http://127.0.0.2/q/evil.xml");
    // The foreign page is reached once by its own address and once through a local page that
    // redirects to it. Its limits have to follow where it really came from.
    for (const std::string url : {"127.0.0.2/q/evil.xml", "moved.xml"}) {
        SCOPED_TRACE(url);
        start_at("<display OnEnterKeyPress='" + url + "'/>");
        EXPECT_EQ(press(enter_key), texts{"T:evil"});
        expect_nothing_arrived();

        other.take();
        // Enter leads on to the end page and escape comes back, so the page is shown a second time
        // without a new request.
        EXPECT_EQ(press("SB"), (texts{"T:end", "T:evil"}));
        EXPECT_EQ(other.take(), texts{}) << "it came from the history";
        expect_nothing_arrived();

        start_at("<exec page='" + url + "'/>");
        expect_nothing_arrived();

        start_at("<exec page='" + url + "' event='OnMenuKeyPress'/><display/>");
        press(menu_key);
        expect_nothing_arrived("D900\n"); // but a number, on the user's key
    }
}

TEST_F(foreign_pages, may_dial_a_number_on_the_users_key_and_nothing_else) {
    other.page("/q/dial.xml", "<write path='/etc/ipin'>D0900\\n</write>");
    // None of these is a plain request to dial: one carries a second line, one is another command
    // that begins with D, one has no digits, and the last two go to the wrong target.
    other.page("/q/more.xml", "<write path='/etc/ipin'>D1\\nrg1</write><write path='/etc/ipin'>DTMF 1</write>"
                              "<write path='/etc/ipin'>D</write><send path='UDP:/tmp/.oskel0'>D2</send>"
                              "<write path='/etc/syscfg'>D3</write>");
    other.page("/q/keys.xml",
               "<exec page='127.0.0.2/q/dial.xml' event='OnMenuKeyPress'/>"
               "<exec page='127.0.0.2/q/more.xml' event='OnEnterKeyPress'/>"
               "<exec page='127.0.0.2/q/dial.xml' event='OnTimedOut'/><write path='/etc/ipin'>D0900</write>"
               "<display timeout='5' OnTimedOut='/p/end.xml'>keys</display>");
    // The same dialling fragment hangs on the timer and on the menu key, and only the key may make
    // it dial.
    for (const std::string event : {"timed out", "enter", "menu"}) {
        SCOPED_TRACE(event);
        root.write("/etc/ipin", "-----");
        browser_show(b, "127.0.0.2/q/keys");
        EXPECT_EQ(root.read("/etc/ipin"), "-----") << "nothing while it loads";
        if (event == "timed out")
            wait(5);
        else
            press(event == "enter" ? enter_key : menu_key);
        // The page's own line break is not doubled: "D0900\n" is six characters and covers all
        // five marks.
        EXPECT_EQ(root.read("/etc/ipin"), event == "menu" ? "D0900\n" : "-----");
        EXPECT_EQ(received(link) + received(link0) + root.read("/etc/syscfg"), "-");
    }
}

TEST_F(foreign_pages, dial_on_the_users_key_only_from_the_fragment_of_that_key) {
    // The fragment fails and goes back, and the page comes again: what it does while it loads is still
    // refused.
    other.page("/q/back.xml", "<ext module='command'><text/></ext>");
    other.page("/q/again.xml", "<write path='/etc/ipin'>D900</write>"
                               "<exec page='127.0.0.2/q/back.xml' event='OnMenuKeyPress'/>"
                               "<display action='/q/again.xml'>again</display>");
    start_at("<display OnEnterKeyPress='127.0.0.2/q/again.xml'/>");
    EXPECT_EQ(press(enter_key), texts{"T:again"});
    // The key allows its fragment to dial, but that permission must be gone when the page loads
    // again and runs its own write.
    EXPECT_EQ(press(menu_key), texts{"T:again"});
    expect_nothing_arrived();

    // Each request ends its line: the file is written over from its start.
    other.page("/q/two.xml", "<write path='/etc/ipin'>D1</write><write path='/etc/ipin'>D2</write>");
    start_at("<exec page='127.0.0.2/q/two.xml' event='OnMenuKeyPress'/><display/>");
    root.write("/etc/ipin", "-----");
    press(menu_key);
    // "D1\n" and then "D2\n" land on the same first three characters, which leaves two of the five
    // marks.
    EXPECT_EQ(root.read("/etc/ipin"), "D2\n--");
    root.write("/etc/ipin", "-");
}

TEST_F(foreign_pages, are_fetched_again_from_their_own_host) {
    start_at("<set name='v' value='1'/><display OnEnterKeyPress='127.0.0.2/q/evil.xml'/>");
    EXPECT_EQ(press("SSB"), (texts{"T:evil", "T:end", "T:evil"}));
    // With a variable in the address the way back asks the server again, whereas without one the
    // page comes from the history.
    EXPECT_EQ(other.take(), (texts{"GET /q/evil.xml?v=1", "GET /q/evil.xml?v=1"}));
    EXPECT_EQ(root.read("/etc/syscfg"), "-");
}

TEST_F(foreign_pages, lead_to_the_local_pages_only_as_themselves_unless_the_user_chose_to_go) {
    // The redirect below names localhost, which has to resolve to the local server for the
    // scenario to work.
    root.write("/etc/hosts", "127.0.0.1 localhost\n");
    page("dial", "<write path='/etc/ipin'>D900</write><write path='/etc/syscfg'>x</write>"
                 "<display OnEnterKeyPress='/p/end.xml'>dial</display>");
    other.redirect("/q/moved.xml", "http://localhost/p/dial.xml");
    other.page("/q/bare.xml", "<menu timeout='0' action='/p/dial.xml'/>");
    other.page("/q/fragment.xml", "<exec page='/p/dial.xml'/><exec page='/p/dial.xml' event='OnKeyPress'/>"
                                  "<display>fragment</display>");
    other.page("/q/later.xml", "<display timeout='1' OnTimedOut='/p/dial.xml'>later</display>");
    other.page("/q/bye.xml", "<exit timeout='1' action='/p/dial.xml'>bye</exit>");
    for (const std::string name : {"moved", "bare", "fragment", "later", "bye"}) {
        SCOPED_TRACE(name);
        browser_show(b, "127.0.0.2/q/" + name);
        // One second is enough for the timed pages to move on, so a single check fits all five.
        run_for(seconds(1));
        expect_nothing_arrived();
        // A local page that a foreign one uses as a fragment has the fragment's rights: on a key
        // it dials, but its write to the settings is still refused.
        if (name == "fragment") {
            press("1");
            expect_nothing_arrived("D900\n"); // on the user's key
        }
    }

    browser_show(b, "127.0.0.2/q/moved");
    ui.take();
    EXPECT_EQ(press("SB"), (texts{"T:end", "T:dial"}));
    expect_nothing_arrived();

    // A page that fails goes back, and gets its action when the history does not hold it.
    other.page("/q/broken.xml", "<menu action='/p/dial.xml'><text/></menu>");
    start_at("<display OnEnterKeyPress='127.0.0.2/q/broken.xml'/>");
    press(enter_key);
    expect_nothing_arrived();

    // One that times out goes back, here to a page that the history keeps as it came.
    other.page("/q/gone.xml", "<display timeout='1'>gone</display>");
    start_at(
        "<write path='/etc/syscfg'>x</write><display OnEnterKeyPress='127.0.0.2/q/gone.xml'>main</display>");
    // The main page has just written its x, which it may do as a local page. With the mark
    // restored, a second x on the way back would show.
    root.write("/etc/syscfg", "-");
    EXPECT_EQ(press(enter_key), texts{"T:gone"});
    run_for(seconds(1));
    EXPECT_EQ(ui.take(), texts{"T:main"});
    expect_nothing_arrived();

    other.page("/q/chosen.xml", "<display OnEnterKeyPress='/p/dial.xml'>chosen</display>");
    browser_show(b, "127.0.0.2/q/chosen");
    ui.take();
    EXPECT_EQ(press(enter_key), texts{"T:dial"});
    // The user's own key led here, so the local page has its full rights. Its number goes out as
    // written, with no line break added.
    EXPECT_EQ(root.read("/etc/ipin") + root.read("/etc/syscfg"), "D900x");
}

TEST_F(actions, leaving_from_anywhere_ends_the_walk_and_the_event) {
    page("closing", "<close/><set name='late' value='1'/>");
    page("nested", "<exec page='closing.xml'/><set name='late' value='1'/>");
    // Whatever still runs after the page is left would set this variable, so empty variables show
    // that the walk really ended.
    const std::string late = "<set name='late' value='1'/>";
    const std::string after_them = late + "<display>never</display>";
    const texts closings = {"<exit/>",
                            "<menu><item/><close/>" + late + "</menu>",
                            "<display><exit/>" + late + "</display>",
                            "<edit><input/><close/>" + late + "</edit>",
                            "<ext module='command'><exit/>" + late + "</ext>",
                            "<menu><exec page='nested.xml'/>" + late + "</menu>",
                            "<display><ext module='command'><item/>" + late + "</ext>" + late + "</display>"};
    for (const std::string& elements : closings) {
        EXPECT_EQ(show(elements + after_them), texts{}) << elements;
        EXPECT_TRUE(is_closed());
        EXPECT_EQ(b.parameters.variables, "") << elements;
    }

    // Each row has the element, the event and the key that triggers it. The "t" is just a filler,
    // since OnTimedOut waits for the clock.
    const std::array<std::string, 3> events[] = {
        {"menu", "OnMenuChoice", "1"},  {"menu", "OnEsc", "B"},           {"menu", "OnUpKeyPress", "u"},
        {"display", "OnKeyPress", "1"}, {"display", "OnTimedOut", "t"},   {"edit", "OnEnterKeyPress", "S"},
        {"edit", "OnESCKeyPress", "B"}, {"edit", "OnPoundKeyPress", "#"}, {"edit", "OnCancelKeyPress", "C"},
    };
    for (const auto& [kind, event, key] : events) {
        // The event has both a fragment that closes and a page to go to. The fragment runs first,
        // and a request for a.xml would mean that the event went on after it.
        start_at(platform::format(
            "<exec page='closing.xml' event='%s'/><%s timeout='5' action='a.xml' %s='a.xml'/>", event.c_str(),
            kind.c_str(), event.c_str()));
        EXPECT_EQ(press(key), texts{});
        EXPECT_EQ(is_closed(), event != "OnTimedOut") << event;
        // The others are closed by now, and the wait shows that no timer of theirs is left to
        // fetch a page.
        run_for(seconds(5));
        EXPECT_TRUE(is_closed());
        EXPECT_EQ(web.take(), texts{}) << event;
    }
}

TEST_F(actions, a_fragment_that_goes_back_takes_the_event_with_it) {
    page("stray", "<ext module='command'><item/></ext><set name='late' value='1'/>");
    page("sub", "<exec page='stray.xml' event='OnInput'/><edit action='a.xml'/>");
    start_at("<menu><item href='sub.xml'>main</item></menu>");
    landing("a");
    press("1");
    web.take();
    EXPECT_EQ(enter("5"), texts{"T:a"}) << "back follows the action";
    // There is just one request: the failed fragment's way back used the action, and the event did
    // not submit it again.
    EXPECT_EQ(web.take(), texts{"GET /p/a.xml"});
    EXPECT_EQ(b.parameters.variables, "");
}

TEST_F(actions, a_page_binds_at_most_8_fragments_which_end_with_it) {
    // Each run adds one x to n and binds the fragment once more, so the variable counts the runs.
    page("fragment", "<set name='n'>@(n)x</set><exec page='fragment.xml' event='OnKeyPress'/>");
    landing("end");
    start_at(repeated("<exec page='fragment.xml' event='OnKeyPress'/>", 7) +
             "<display OnEnterKeyPress='end.xml'/>");
    EXPECT_THAT(log_of([&] { press("1"); }), testing::Not(HasSubstr("Too Many")));
    // Seven were bound while the page loaded. The first key ran one fragment, which bound the
    // eighth, and this one finds no room.
    EXPECT_THAT(log_of([&] { press("1"); }), HasSubstr("Too Many Exec Node with Event\n"));
    press("S1");
    // Two keys gave two letters. The third was pressed on the end page, where the bindings no
    // longer exist.
    EXPECT_EQ(b.parameters.variables, "n=xx");
}

TEST_F(actions, a_fragment_leaves_the_form_of_its_page_alone) {
    // The hidden field must still be submitted after this <init/> has run, both while the page
    // loads and on the event.
    page("fragment", "<init/>");
    for (const std::string exec :
         {"<exec page='fragment.xml'/>", "<exec page='fragment.xml' event='OnInput'/>"}) {
        start_at("<hidden name='line'>1</hidden>" + exec + "<edit id='n' action='a.xml'/>");
        enter("5");
        EXPECT_EQ(web.take(), (texts{"POST /p/a.xml line=1&n=5"})) << exec;
    }
}

TEST_F(actions, a_farewell_stays_for_its_time_or_until_escape) {
    EXPECT_EQ(show("<close timeout='5' action='a.xml'>Bye</close><display>never</display>"), texts{"T:Bye"});
    EXPECT_EQ(b.state_name, "EXIT");
    // After four seconds the farewell still stands, and the fifth closes it, so the limit is met
    // to the second.
    wait(4);
    EXPECT_FALSE(is_closed());
    EXPECT_EQ(wait(1), texts{});
    EXPECT_TRUE(is_closed());

    start_at("<exit timeout='-1' code='3'>Bye</exit>");
    wait(3600);
    press("1B");
    EXPECT_TRUE(is_closed());
    // The code is still readable after the browser has closed.
    EXPECT_EQ(b.exit_code, 3);
}

TEST_F(actions, an_exit_with_an_action_goes_there_instead) {
    landing("end");
    start_at("<exit timeout='1' action='end.xml'>Bye</exit>");
    EXPECT_EQ(wait(1), texts{"T:end"});

    // The target now shows nothing, so the browser has no page to stay on and closes.
    page("end", "<init/>");
    start_at("<exit timeout='1' action='end.xml'>Bye</exit>");
    wait(1);
    EXPECT_TRUE(is_closed());
}

constexpr ext_method meter_methods[] = {
    {"start",
     [](browser& b, mxml_node_t* element) {
         // The page has no start element of its own, yet the first line begins at 0: the module
         // was started with a null element. The other value would betray a call with one.
         b.parameters.variables = element ? "level=reset" : "level=0";
         return true;
     }},
    {"read",
     [](browser& b, mxml_node_t*) {
         // This appends to the whole variable string, which works while level is the last
         // variable: "level=0" becomes "level=01".
         b.parameters.variables += "1";
         return true;
     }},
    {"fail", [](browser&, mxml_node_t*) { return false; }},
};
constexpr ext_module meter{"meter", meter_methods};

TEST_F(actions, ext_calls_the_methods_of_a_module_whose_texts_become_lines) {
    ASSERT_TRUE(browser_register_ext(b, meter));
    const std::string log = log_of([&] {
        // The text is expanded after its method has run, so the first read gives a01. The failing
        // method yields no line and ends its own block, so the read after it is skipped, but the
        // following blocks still run.
        EXPECT_EQ(
            show("<display><ext type='meter'><read>a@(level)</read><hidden name='h'>no line</hidden>"
                 "<operation method='read'>b@(level)</operation><fail>x</fail><read>x</read></ext>"
                 "<ext module='command'><operation method='set' name='v' value='2'>c@(v)</operation></ext>"
                 "<ext module='meter'><operation>x</operation></ext><ext module='meter'><jump/></ext>"
                 "<ext module='none'><read/></ext></display>"),
            texts{"T:a01\r\nb011\r\nc2\r\n"});
    });
    EXPECT_THAT(log, HasSubstr("No Method \"jump\" in Module \"meter\"\n"));
    EXPECT_THAT(log, HasSubstr("No Module: \"none\"\n"));
}

TEST_F(actions, the_registry_holds_16_modules) {
    EXPECT_FALSE(browser_unregister_ext(meter));
    // The same module may be registered repeatedly. Fifteen more fill the registry, so one place
    // was taken before the test began.
    for (int count = 1; count < 16; ++count)
        ASSERT_TRUE(browser_register_ext(b, meter));
    EXPECT_EQ(log_of([&] { EXPECT_FALSE(browser_register_ext(b, meter)); }), "Too Many Modules\n");
    // Removing one entry frees a single place, which the next registration takes.
    EXPECT_TRUE(browser_unregister_ext(meter) && browser_register_ext(b, meter));
}

} // namespace
} // namespace oskel
