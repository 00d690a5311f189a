/*
 * Tests what pages opened by programmable keys may do to a telephone. One test serves the same
 * kind of dialling command from a stranger's server and from the telephone's own, and expects only
 * the second to place a call. The other leaves the name lookup of a page without an answer, and
 * measures that the key fails in time and that a call made meanwhile still rings.
 */
#include <gmock/gmock.h>

#include "office.h"
#include "platform/text.h"

namespace office {
namespace {

using namespace std::chrono_literals;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

std::string document(const std::string& elements) { return "<?xml version=\"1.0\"?>\n" + elements + "\n"; }

// A programmable key that opens the page.
std::string page_key(int key, const std::string& url) {
    // Key 1 gives F1_KEY_REDEFINE=1, and the address of the page takes the place of a number in
    // F1_KEY_SPEED_DIAL_NUM.
    return platform::format("F%d_KEY_REDEFINE=1\nF%d_KEY_SPEED_DIAL_NUM=%s\n", key, key, url.c_str());
}

using pages = fixture;

TEST_F(pages, one_from_another_server_neither_dials_nor_fakes_a_call_and_an_own_one_still_dials) {
    const std::string caller = "ci(0900666,Your Bank)";
    // A simulator without the telephone's programs, used just as the foreign web server. It must
    // exist before `a`, whose settings need the port that it got.
    desk::phone stranger(
        {.programs = false,
         .files = {
             {"/www/evil.xml", document("<write path='/etc/ipin'>D" + bob.number +
                                        "\\n</write>"
                                        "<send path='UDP:/tmp/.oskel0'>" +
                                        caller +
                                        "</send>"
                                        "<send path='UDP:/tmp/.oskel0'>rg1</send>"
                                        "<send path='UDP:/tmp/.oskel'>CDR I 0900666 \"Your Bank\" 1 0</send>"
                                        "<close timeout='2'>Welcome</close>")}}});
    const std::string elsewhere = "http://127.0.0.1:" + stranger.state("http-port") + "/evil.xml";
    telephone a(
        alice,
        page_key(1, elsewhere) + page_key(2, "http://127.0.0.1/pages/own.xml") + account(0, alice.number),
        processor::host,
        {{"/www/pages/own.xml", document("<write path='/etc/ipin'>D" + bob.number + "\\n</write><close/>")}});
    telephone b(bob);
    a.wait_until_ready();
    b.wait_until_ready();

    a.press("f1");
    // The closing text shows that the page was fetched and handled; otherwise the checks below
    // would pass because nothing had happened.
    ASSERT_TRUE(a.shows("Welcome"));
    a.expect_idle();
    // These look at the whole history and not at the present state, so a fake call that showed or
    // rang for a moment would be found too.
    EXPECT_THAT(a.history("screen"), Not(Contains(HasSubstr("Your Bank"))));
    EXPECT_EQ(a.history("melody"), std::vector<std::string>{});
    EXPECT_THAT(a.history("http"), Not(Contains(HasSubstr("calllist"))));
    EXPECT_EQ(b.history("melody"), std::vector<std::string>{});

    // The page from the telephone's own address has the same write to /etc/ipin, and this time
    // Bob's telephone rings.
    a.press("f2");
    b.answer("Alice");
    expect_conversation(a, b);
}

TEST_F(pages, one_whose_server_no_name_server_answers_fails_within_10_s_of_the_key_and_calls_still_come) {
    // Bound but never answering. With nothing on these ports the lookup could be refused at once,
    // and there would be no wait to measure.
    const support::udp_peer first(53, "127.0.0.54"), second(53, "127.0.0.55"), third(53, "127.0.0.56");
    telephone a(
        alice, page_key(1, "http://pages.example.test/menu.xml") + account(0, alice.number), processor::host,
        {{"/etc/resolv.conf", "nameserver 127.0.0.54\nnameserver 127.0.0.55\nnameserver 127.0.0.56\n"},
         {"/etc/hosts", "127.0.0.1 localhost\n"}});
    telephone b(bob);
    a.wait_until_ready();
    b.wait_until_ready();
    // Lifted before the clock starts, so that only the dialling falls into the measured time.
    b.lift();
    ASSERT_TRUE(b.has("tone", "dial"));

    const platform::instant key = platform::now();
    a.press("f1");
    b.dial_number(alice.number);
    ASSERT_TRUE(a.shows("Connection failed"));
    const auto failed = platform::now() - key;
    ASSERT_TRUE(a.shows("Bob"));
    const auto rang = platform::now() - key;
    // The lower limit shows that the lookup really waited. The upper one, for the ring, leaves the
    // call about a second after the 10 s that the page may take.
    EXPECT_GT(failed, 9s);
    EXPECT_LT(rang, 11s);
    std::cerr << "failed after "
              << platform::milliseconds(std::chrono::ceil<platform::milliseconds>(failed)).count()
              << " ms, rang after " << std::chrono::ceil<platform::milliseconds>(rang).count() << " ms\n";
    // With no time to wait, this just asks whether a query already lies in the first server's
    // socket.
    EXPECT_TRUE(support::wait_readable(first.fd(), {})) << "the name servers were asked";
}

} // namespace
} // namespace office
