// A user at the simulator's keypad, with its UI server and its web server on the other side of real sockets.
#include "browsing.h"
#include "desk/phone.h"
#include "platform/unix_socket.h"

namespace oskel {
namespace {

const std::map<std::string, std::string> site = {
    {"main", R"(
        <menu title="Main" id="choice">
          <item href="about.xml">About</item>
          <item href="number.xml">Number</item>
          <item href="account.xml">Account</item>
          <item href="ring.xml">Ring</item>
          <item href="goodbye.xml">Exit</item>
          <item href="broken.xml">Broken</item>
        </menu>)"},
    {"about", R"(
        <exec page="count.xml" event="OnKeyPress"/>
        <display timeout="10" OnEnterKeyPress="keys.xml">
          <text>Hello @(user)</text>
          <ext module="command"><operation method="set" name="keys" value="">Press keys</operation></ext>
        </display>)"},
    {"count", R"(<set name="keys">@(keys)x</set>)"},
    {"keys", R"(<display timeout="5" OnTimedOut="forget.xml">Pressed @(keys)</display>)"},
    {"forget", R"(<del name="keys"/><menu timeout="0" action="main.xml"/>)"},
    {"number", R"(<edit id="number" charset="DTMF" action="saved.xml">12</edit>)"},
    {"account", R"(
        <edit title="Account" OnInput="saved.xml">
          <hidden name="line">2</hidden>
          <input id="name" title="Name">Bob</input>
          <passwd id="pin" title="PIN" charset="DTMF"/>
        </edit>)"},
    {"saved", R"(<display timeout="2" action="/t/main.xml">Saved</display>)"},
    {"ring", R"(
        <menu style="record" id="ring" action="apply.xml">
          <item>Soft</item>
          <item value="loud &amp; clear">Loud</item>
        </menu>)"},
    {"apply", R"(
        <exec page="notify.xml"/>
        <write path="/tmp/ring">loud</write>
        <close timeout="3">Applied</close>)"},
    {"notify", R"(<send path="DGRAM:/tmp/listener">ring changed</send>)"},
    {"goodbye", R"(<exit timeout="-1">Goodbye</exit>)"},
    {"broken", R"(<menu><item>Half)"},
};

constexpr const char* main_menu = "About\nNumber\nAccount\nRing\nExit\nBroken";

struct at_the_simulator : testing::Test, fixture::world {
    at_the_simulator() {
        for (const auto& [name, elements] : site)
            phone.root().write("/www/t/" + name + ".xml", "<?xml version=\"1.0\"?>" + elements + "\n");
        phone.export_environment();
        browser_filter_exit(*b);
        open();
    }

    void open() {
        ASSERT_TRUE(browser_show(*b, "127.0.0.1:80/t/main?user=Ann"));
        ASSERT_EQ(phone.screen(), main_menu);
    }

    // These return the screen once the browser has done its part.
    std::string press(std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            phone.press(key);
            fixture::settle();
            phone.screen();
        }
        return phone.screen();
    }

    std::string wait(int count) {
        run_for(seconds(count));
        return phone.screen();
    }

    support::private_network network;
    desk::phone phone{{.programs = false}};
    std::unique_ptr<browser> b = browser_create("127.0.0.1", 80);
};

TEST_F(at_the_simulator, a_user_walks_pages_with_every_kind_of_element) {
    EXPECT_EQ(press({"1"}), "Hello Ann\nPress keys");
    EXPECT_EQ(wait(9), "Hello Ann\nPress keys");
    EXPECT_EQ(press({"7", "8", "enter"}), "Pressed xx");
    EXPECT_EQ(wait(5), main_menu);

    EXPECT_EQ(press({"down", "enter"}), "number:\n12");
    EXPECT_EQ(phone.state("input"), "DTMF");
    EXPECT_EQ(press({"cancel", "*", "#"}), "number:\n1*#");
    EXPECT_EQ(press({"enter"}), "Saved");
    EXPECT_EQ(wait(2), main_menu);

    EXPECT_EQ(press({"3"}), "Name:\nBob");
    phone.type(" & Co");
    EXPECT_EQ(press({"enter", "9"}), "PIN:\n*");
    EXPECT_EQ(press({"esc"}), "Name:\nBob & Co");
    EXPECT_EQ(press({"enter", "4", "2", "enter"}), "Saved");
    EXPECT_EQ(press({"esc"}), main_menu);

    phone.root().write("/tmp/ring", "soft");
    const auto listener = platform::unix_bind(phone.root().path("/tmp/listener"), SOCK_DGRAM);
    EXPECT_EQ(press({"4"}), "Soft\nLoud");
    EXPECT_EQ(phone.state("menu"), "record");
    EXPECT_EQ(press({"2"}), "Applied");
    EXPECT_EQ(phone.root().read("/tmp/ring"), "loud");
    char message[32] = {};
    recv(listener.get(), message, sizeof message - 1, MSG_DONTWAIT);
    EXPECT_STREQ(message, "ring changed");
    EXPECT_EQ(wait(3), "");
    EXPECT_EQ(phone.state("connections"), "0");

    open();
    EXPECT_EQ(press({"5"}), "Goodbye");
    EXPECT_EQ(press({"esc"}), "");
    EXPECT_EQ(phone.state("connections"), "0");

    EXPECT_EQ(phone.history("http"), (texts{
                                         "GET /t/main.xml",
                                         "GET /t/about.xml?choice=1",
                                         "GET /t/count.xml",
                                         "GET /t/keys.xml?keys=xx",
                                         "GET /t/forget.xml?keys=xx",
                                         "GET /t/main.xml",
                                         "GET /t/number.xml?choice=2",
                                         "POST /t/saved.xml number=1%2A%23",
                                         "GET /t/account.xml?choice=3",
                                         "POST /t/saved.xml line=2&name=Bob+%26+Co&pin=42",
                                         "GET /t/ring.xml?choice=4",
                                         "POST /t/apply.xml ring=loud+%26+clear",
                                         "GET /t/notify.xml",
                                         "GET /t/main.xml",
                                         "GET /t/goodbye.xml?choice=5",
                                     }));
}

TEST_F(at_the_simulator, the_browser_recovers_from_broken_and_missing_pages_and_a_missing_server) {
    EXPECT_EQ(press({"6"}), " error");
    EXPECT_EQ(press({"menu"}), main_menu);

    unlink(phone.root().path("/www/t/about.xml").c_str());
    EXPECT_EQ(press({"1"}), "Not Found");
    EXPECT_EQ(wait(3), main_menu);

    unsetenv("PHONE_HTTP_PORT");
    EXPECT_EQ(press({"2"}), "Connection failed");
    phone.export_environment();
    EXPECT_EQ(wait(3), main_menu);
    EXPECT_EQ(press({"2"}), "number:\n12");
}

} // namespace
} // namespace oskel
