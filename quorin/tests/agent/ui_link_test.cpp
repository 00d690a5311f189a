/*
 * Checks both directions between a line of the agent and its user interface peer. For commands,
 * record_events swaps the state table for one whose handlers note the event in a shared vector, so
 * a test sees which event a command posts apart from what that event does. For texts, the tests
 * compare what reaches the peer in several dialects, and with the peer busy, gone or at a UDP
 * port.
 */
#include "fixture/agent_rig.h"
#include "model/ui.h"

namespace quorin {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;

using ui_link = agent_test;

std::vector<line_event> posted;

// A handler is passed the line but not the event, so each event needs an instantiation of its own
// to know which one to note.
template <size_t Event>
int record(line&) {
    posted.push_back(static_cast<line_event>(Event));
    return 0;
}

// A table that takes every event of the user's and writes it down.
template <size_t... Event>
void record_events(std::index_sequence<Event...>) {
    // Static, because line_state_handle still points here after the function has returned. Each
    // row names LS_IDLE, the one state that has an entry.
    static const state_op<line> ops[] = {{static_cast<line_event>(Event), record<Event>, LS_IDLE}...};
    static const state_entry<line> entries[] = {{LS_IDLE, ops}};
    static const state_handle<line> handle{entries};
    line_state_handle = &handle;
}

TEST_F(ui_link, commands_are_matched_by_their_beginning) {
    start_registered({"--t38", "--dispatch"});
    record_events(std::make_index_sequence<LUE_HW_OK + 1>());
    const std::pair<const char*, line_event> cases[] = {
        {"hdx", LUE_HOOK_ON},    {"hu", LUE_HOOK_OFF},
        {"hf", LUE_HOOK_FLASH},  {":hold", LUE_HOLD},
        {":conf", LUE_CONF},     {":transfer", LUE_TRANSFER},
        {":login", LUE_LOGIN},   {":btransfer", LUE_BLIND_TRANSFER},
        {":logout", LUE_LOGOUT}, {":retrieve", LUE_RETRIEVE},
        {"ced", LUE_T38},        {"DISPATCH 1", LUE_DISPATCH_KEEP_HOLD},
        {"DND", LUE_DND},        {"DISPATCH 5", LUE_DISPATCH_HOLD_ANSWER},
        {"HWF", LUE_HW_FAIL},    {"HWOK", LUE_HW_OK},
        {":enter", LUE_INPUT},   {"", LUE_INPUT},
    };
    for (const auto& [command, event] : cases) {
        user(command);
        // The exchange empties the vector, so that each command answers for exactly one event of
        // its own.
        EXPECT_THAT(std::exchange(posted, {}), ElementsAre(event)) << command;
    }
    EXPECT_EQ(first_line().input, " ");

    // With fax off even ced, which posted LUE_T38 above, must post nothing.
    first_line().t38_enabled = false;
    for (const char* command : {"", "ssack", "ced", "DISPATCH", "DISPATCH 6", "mdebug", "RPID Bob\n"})
        user_datagram(command);
    EXPECT_THAT(posted, IsEmpty());
    EXPECT_EQ(first_line().rpid_name, "Bob");
    user("RPID");
    EXPECT_EQ(first_line().rpid_name, "");

    // A 5 is no selector and gives 0. Coming right after hf3, it also shows that the old 3 does
    // not linger; the bare hf shows the same after :retrieve4.
    for (const auto& [command, selector] : {std::pair{"hf3", 3}, {"hf5", 0}, {":retrieve4", 4}, {"hf", 0}}) {
        user(command);
        EXPECT_EQ(first_line().selector, selector) << command;
    }
}

TEST_F(ui_link, only_the_greeting_goes_without_a_nul_and_no_text_carries_a_line_end) {
    lines.front().busy = true;
    start();
    line_ui_cmd(first_line(), "ci(1\nD900\r,\x7f\xc3\xa4)");
    settle();
    // The s suffix keeps the closing NUL in the expected text. The line feed, the carriage return
    // and 0x7f each turn into a blank, while the two bytes of the UTF-8 letter pass.
    for (const std::string& expected : {"RSIP"s, "ci(1 D900 , \xc3\xa4)\0"s}) {
        char datagram[64];
        const ssize_t size = recv(lines.front().ui_socket.get(), datagram, sizeof datagram, 0);
        // recv gives -1 if nothing has come, which as a length would make the string constructor
        // throw.
        EXPECT_EQ(std::string(datagram, std::max(size, ssize_t{0})), expected);
    }
}

TEST_F(ui_link, the_reduced_dialect_has_its_own_few_words) {
    start({"--oldui"});
    answer(expect("REGISTER"), 200);
    group_change_state(group_of(first_line()), LNE_DISCONNECT);
    EXPECT_THAT(ui(), ElementsAre("LOGIN", "FAIL"));
}

TEST_F(ui_link, the_new_dialect_reports_the_state_after_every_event) {
    start({"--newui"});
    answer(expect("REGISTER"), 200);
    EXPECT_THAT(ui(), ElementsAre("STATE CCP/1.0\nphone-state: START-IN-PROGRESS\n",
                                  "STATE CCP/1.0\nphone-state: IDLE\n\n\n",
                                  "INFO CCP/1.0\ninfo-type: REGISTER\nstate: LOGIN\n\n"));
    first_line().state = LS_DIAL;
    line_change_state(first_line(), LNE_DISCONNECT);
    line_change_state(first_line(), LNE_CONNECT);
    EXPECT_THAT(ui(), ElementsAre("STATE CCP/1.0\nphone-state: DIAL-ERROR\nreason: NOT LOGIN\n\n\n",
                                  "STATE CCP/1.0\nphone-state: DIAL\n\n\n"));
}

TEST_F(ui_link, a_busy_peer_loses_nothing_and_holds_nothing_up) {
    start_registered();
    lines.front().busy = true;
    texts told;
    for (int number = 0; number < 400; ++number)
        line_ui_cmd(first_line(), told.emplace_back("display " + std::to_string(number)));
    settle();
    ASSERT_TRUE(ksock_find(agent.sockets, first_line().ui_fd)->send_paused);

    // The 150 seconds may take fewer than 1500 turns of the loop, so it must not spin on a socket
    // that takes no more.
    const int64_t before = turns;
    EXPECT_EQ(await("REGISTER").at, 150'000);
    EXPECT_LT(turns - before, 150 * 10);

    lines.front().busy = false;
    pass(1s);
    EXPECT_EQ(ui(), told);
}

TEST_F(ui_link, a_peer_that_never_reads_costs_a_bounded_queue) {
    start_registered();
    lines.front().busy = true;
    const klist<send_buf>& queue = ksock_find(agent.sockets, first_line().ui_fd)->send_queue;
    for (int number = 0; number < 2000; ++number)
        line_ui_cmd(first_line(), std::to_string(number));
    // The newest text is at the end, so it is earlier ones that make room.
    EXPECT_EQ(queue.size(), 512U);
    EXPECT_STREQ(klist_last(queue)->data.c_str(), "1999");
    // Size counts too: ten texts of 60,000 bytes leave two entries.
    for (int number = 0; number < 10; ++number)
        line_ui_lines(first_line(), std::string(60'000, 'x'));
    EXPECT_EQ(queue.size(), 2U);
}

TEST_F(ui_link, a_peer_that_starts_again_is_reached_again) {
    start_registered();
    lines.front().ui_socket.reset();
    line_ui_cmd(first_line(), "lost");
    settle();
    // Bound to the same path again; the text sent in between is not repeated.
    lines.front().ui_socket = platform::unix_bind(first_line().ui_peer, SOCK_DGRAM | SOCK_NONBLOCK);
    line_ui_cmd(first_line(), "idle");
    EXPECT_THAT(ui(), ElementsAre("idle"));
}

TEST_F(ui_link, a_peer_may_be_at_a_udp_port_and_need_not_listen_yet) {
    start({"--no-ui", "--mg", gateway().path(), "--ui", "127.0.0.1:7000"});
    support::udp_peer peer(7000);
    answer(expect("REGISTER"), 200);
    EXPECT_EQ(peer.receive(), "SVRD0\0"s);
}

} // namespace
} // namespace quorin
