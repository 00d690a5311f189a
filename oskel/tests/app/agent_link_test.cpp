#include "phone/agent_link.h"

#include "app/start_up.h"
#include "platform/syscfg.h"
#include "platform/unix_socket.h"
#include "telephone.h"

namespace fixture {
namespace {

using agent_link = telephone;

TEST_F(agent_link, commands_are_lost_until_the_agent_has_been_heard_from) {
    ASSERT_TRUE(oskel::start_telephone());
    write_fifo("SVRD");
    EXPECT_EQ(oskel::vumctrl_write(*oskel::oskel, "hd"), -1);
    agent("RSIP");
    EXPECT_EQ(oskel::vumctrl_write(*oskel::oskel, "hu"), 3);
    EXPECT_THAT(sent(), ElementsAre("hu"));
}

TEST_F(agent_link, a_sender_without_an_address_does_not_displace_the_agent) {
    start();
    const auto page = platform::unix_connect(root.path("/tmp/.oskel"), SOCK_DGRAM);
    ASSERT_GT(send(page.get(), "dnd on", 6, 0), 0);
    settle();
    EXPECT_THAT(sent(), ElementsAre("DND"));
}

TEST_F(agent_link, each_line_of_a_datagram_is_a_report_but_not_of_an_instant_message) {
    start();
    agent(" dial \r\n\ndl");
    EXPECT_EQ(tone(), dial_tone);
    agent("idle");

    agent("MSG mallory 1 hello\nD900\ndnd on");
    run_for(1s);
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(agent_link, the_tail_of_an_overlong_line_is_no_command) {
    start();
    agent(std::string(255, 'x') + "D900\ndisplay next");
    EXPECT_EQ(text(), "next");
    write_fifo(std::string(1024, 'x') + "D900\n");
    write_fifo(std::string(1020, '\n') + "LED D900\n");
    run_for(1s);
    EXPECT_THAT(sent(), IsEmpty());

    write_fifo("display " + std::string(246, 'y') + "\n");
    EXPECT_EQ(text(), std::string(117, 'y'));
}

TEST_F(agent_link, short_reports_and_lines_that_do_not_exist_change_nothing) {
    start_with_two_lines();
    const std::string settings_before = root.read("/tmp/syscfg.unsaved");
    shown();
    agent_reports({"SVRD", "SVRD1", "SVRD\xff", "RSIP0", "RSIPz", "READ", "READ9", "LINE", "LINE0 PENDING 5",
                   "LINEz INCOMING 5", "LINE: USED 5", "LINE1", "PEND", "PEND/5", "LCD:", "LED", "D#",
                   "D#z555"});
    run_for(1s);
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_THAT(shown(), testing::Each(testing::AnyOf("T:ALPHABET:  MORV PHONE", "T:DTMF:              ")));
    EXPECT_EQ(root.read("/tmp/syscfg.unsaved"), settings_before);

    agent_reports({"ci", "ci(#", "ci(#z5,x)", "DTMF", "callstate", "display", "CONF", "CDR", "CDR I #",
                   "T_OB_DTMF", "LINE1 INCOMING", "idle"});
    open_dialling();
    EXPECT_EQ(text(), "LINE1:");
}

TEST_F(agent_link, a_line_is_written_to_a_fifo_only_while_it_has_a_reader) {
    EXPECT_EQ(oskel::fifo_write(root.path("/etc/ipin"), "display lost"), -1);
    start();
    EXPECT_EQ(oskel::fifo_write(root.path("/etc/ipin"), "display hello"), 14);
    settle();
    EXPECT_EQ(text(), "hello");
}

TEST_F(agent_link, a_call_works_without_the_devices) {
    for (const char* device : {"/dev/vpdspctl", "/dev/gpio", "/dev/hookflash"})
        unlink(root.path(device).c_str());
    ASSERT_TRUE(oskel::start_telephone());
    agent_reports({"SVRD", "ci(555,Bob)", "rg1", "SCRI x", "callstate 555,Bob,0"});
    press(std::string(key::mute) + key::right + key::headset + "5");
    EXPECT_THAT(sent(), ElementsAre("5"));
    EXPECT_EQ(text(), "00:00:00");
}

} // namespace
} // namespace fixture
