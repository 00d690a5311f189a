/*
 * Opens a menu entry that leads to a server sending its page a little at a time, and checks that
 * the browser gives up in time and that the telephone still takes a call.
 */
#include "fixture/slow_server.h"
#include "phone/oskel_app.h"
#include "telephone.h"

namespace fixture {
namespace {

using menu = telephone;

TEST_F(menu, a_page_server_elsewhere_that_trickles_cannot_hold_the_telephone) {
    start();
    web.page("/pages/oskel/main.xml", "<menu><item href='127.0.0.1:8080/slow.xml'>Slow</item></menu>");
    const slow_server stranger(clock, "127.0.0.1", 8080,
                               "HTTP/1.0 200 OK\r\n\r\n<?xml version='1.0'?><display>slow</display>");
    ui.press(key::menu, 0);
    ASSERT_EQ(shown().back(), "M:Slow");

    const platform::milliseconds chosen = clock.elapsed();
    press("1");
    EXPECT_LE(clock.elapsed() - chosen, 11s);
    // Some bytes did go out, so the failure comes from the slow page and not from a refused
    // connection.
    EXPECT_GT(stranger.sent(), 0);
    EXPECT_THAT(shown(), ElementsAre("T:Connection failed"));
    EXPECT_EQ(oskel::oskel->menu_browser->state_name, "IN ERROR STATE");

    agent_reports({"ci(555,Bob)", "rg1"});
    EXPECT_EQ(number(), "555");
    EXPECT_EQ(melody(), "/usr/au/alarm.au");
}

} // namespace
} // namespace fixture
