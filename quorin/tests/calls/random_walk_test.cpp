// User, peers, gateway and clock act at random, and after every step the line must make sense. QUORIN_WALKS
// sets the least number of walks for each table and dialect; QUORIN_WALK_LOG keeps the agent's log.
#include <fcntl.h>

#include "calls/far_world.h"
#include "fixture/call_rig.h"
#include "media/call_media.h"
#include "model/call_search.h"
#include "model/line_calls.h"
#include "platform/text.h"
#include "stack/message.h"

// Being weak, the symbol may stay undefined in a build without a sanitizer. Its address is then
// null, which silence_log tests before calling it.
extern "C" [[gnu::weak]] void __sanitizer_set_report_fd(void* fd); // NOLINT(bugprone-reserved-identifier)

namespace quorin {
namespace {

constexpr int default_walks = 8;
// The test's loop runs past the requested walks while has_been_everywhere() is false. With the
// default 8 it may use seeds up to 48, and seed 49 fails the test.
constexpr int max_extra_walks = 40; // to reach what the others have missed
constexpr int steps_of_a_walk = 150;

// A walk writes megabytes of log.
void silence_log() {
    if (getenv("QUORIN_WALK_LOG"))
        return;
    // Standard error is duplicated before the dup2 below redirects it. In the other order the
    // sanitizer's reports would go to /dev/null along with the log.
    if (__sanitizer_set_report_fd)
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the sanitizers take the descriptor as a pointer.
        __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t{dup(STDERR_FILENO)}));
    dup2(platform::unique_fd(open("/dev/null", O_WRONLY)).get(), STDERR_FILENO);
}

// Gathers the current call, the other calls of the line and those kept by its transfer sessions.
// The pointers lead into the line itself, so use them before the agent runs again.
std::vector<call*> calls_of(const line& ln) {
    std::vector<call*> all;
    if (ln.current_call)
        all.push_back(ln.current_call.get());
    for (call& c : ln.calls)
        all.push_back(&c);
    for (const ct_session& session : ln.ct_sessions) {
        for (call& c : session.calls)
            all.push_back(&c);
    }
    return all;
}

// Before a call has a dialog, its id is read from the INVITE. A call without a dialog must
// therefore have its invite_trans.
std::string id_of(const call& c) {
    return c.dialog ? c.dialog->call_id : call_id_of(c.invite_trans->request());
}

// The parameter is a pair of table number and dialect name. One agent lives through all the walks
// of a pair, so whatever a walk leaves behind is carried into the next one.
struct random_walk : testing::TestWithParam<std::tuple<int, const char*>>, call_rig {
    void start_agent();
    void choose_settings();
    void user_acts();
    void gateway_fails();
    void move_on();
    void step();
    void check_line(line& ln);
    void check_media(line& ln, scripted_gateway& media);
    void check_parties();
    void check();
    void user_ends_everything();
    void clear_up();
    void takes_a_new_call();
    bool has_been_everywhere() const;

    klist<line>& agent_lines() { return klist_first(agent.phone.groups)->lines; }
    int mode() const { return std::get<0>(GetParam()); }

    // Declared ahead of world, whose initializer takes it, because members are built in the order
    // of declaration.
    dice chance;
    far_world world{*this, chance};
    // Drawn anew for each walk. While it is false, step() may call gateway_fails(), and
    // check_media() compares no channel modes but still counts the sessions.
    bool gateway_is_sound = true;
    // Flipped at the start of each walk, so those with odd seeds are purposeful: seed 1 turns
    // false into true.
    bool is_purposeful = false;
    // What check_line() saw after a step, added up over all walks. A state entered and left within
    // one step is not recorded.
    std::set<line_state> visited;
    std::set<ct_state> visited_by_transfers;
    bool saw_attended_transfer = false;
};

// By turns: one number; two numbers of one account; two accounts with two lines.
void random_walk::start_agent() {
    const std::string dialect = std::get<1>(GetParam());
    texts arguments{"--mode", std::to_string(mode())};
    if (dialect != "standard")
        arguments.push_back("--" + dialect);
    // The first letter spreads the layouts over the dialects. For mode 0, "standard" gives 115 % 3
    // = 1, "oldui" 111 % 3 = 0 and "newui" 110 % 3 = 2, so each mode meets all three layouts.
    const int layout = (mode() + dialect.front()) % 3;
    if (layout == 1)
        arguments.insert(arguments.end(), {"--mul-num", "--u2", "101"});
    if (layout == 2) {
        add_line();
        set_keys({"SIP_GROUP_NUM=1", "SIP_LINE1_GROUP=0", "SIP_CONTACT2_GROUP=0",
                  "SIP_CONTACT2_DIAL_DIGITS=100", "SIP_CONTACT2_SERVER=127.0.0.1:5070",
                  "SIP_CONTACT3_GROUP=0", "SIP_CONTACT3_DIAL_DIGITS=101",
                  "SIP_CONTACT3_SERVER=127.0.0.1:5070"});
        arguments.insert(arguments.end(), {"--syscfg", "--mul-svr"});
    }
    arguments.push_back("--noalive");
    // Set before the start, since start_registered() needs its REGISTER accepted.
    accepts_registers = true;
    start_registered(arguments);
}

void random_walk::choose_settings() {
    for (bool* setting : {&gi_dispatch, &gi_pending_lbc, &gi_early_media, &gi_virtual_rb_tone, &gi_link_test})
        *setting = chance.one_in(4);
    gi_invite_non_sdp = !chance.one_in(8);
    gi_user_type = chance.pick({0, 2});
    gi_outband_dtmf_type = chance.pick({1, 2, 3});
    // A value that is listed twice gets twice the weight, here 2 against 3. In the same way
    // forwarding is off in three entries of five below.
    gi_max_pending_call = chance.pick<size_t>({2, 2, 3});
    gi_caller_drop_call_exp = chance.pick({0s, 20s});
    agent.phone.stun_server = chance.one_in(6) ? "127.0.0.1" : "";
    first_account().forward_number = "900";
    first_account().forward_type =
        chance.pick({FORWARD_OFF, FORWARD_OFF, FORWARD_OFF, FORWARD_NO_ANSWER, FORWARD_BUSY});
    first_line().t38_enabled = chance.one_in(3);
    gateway_is_sound = !chance.one_in(4);
    is_purposeful = !is_purposeful;
}

// Mostly what makes sense in the line's state, so that the walk gets far.
void random_walk::user_acts() {
    // The second line is chosen only where the layout has one. The state that guides the choice is
    // then read from that same line.
    const size_t index = lines.size() > 1 && chance.one_in(4) ? 1 : 0;
    const line* last = klist_last(agent_lines());
    const line& ln = index == 0 || last == nullptr ? first_line() : *last;
    // This first draw ignores the state and includes nonsense. It also stands when no branch below
    // matches, as in LS_LOCAL_CONF or LS_HELD.
    const char* command =
        chance.pick({"hd",    "hu",         "hf",         "hf1",        "hf2",        "hf3",
                     ":hold", ":transfer",  ":btransfer", ":conf",      ":retrieve",  ":retrieve2",
                     "DND",   "ced",        "5",          "#2300",      "_400",       "",
                     "a b@",  "DISPATCH 1", "DISPATCH 2", "DISPATCH 3", "DISPATCH 4", "DISPATCH 5"});
    // The rare commands come first, so that failing hardware or a logout does not stop most walks
    // early. The last branch leads out of those two states again.
    if (chance.one_in(100))
        command = chance.pick({"HWF", ":logout"});
    else if (chance.one_in(3))
        ; // as it is
    else if (line_is_in(ln, {LS_IDLE, LS_RINGING, LS_RETRIEVING, LS_LOCAL_RINGING}))
        command = "hd";
    else if (line_is_in(ln, {LS_DIAL, LS_CT_DIAL, LS_HOLDING}))
        command = chance.pick({"200", "200", "200#", "hf"});
    else if (ln.state == LS_CONNECTED)
        command = chance.pick({"hf", ":hold", ":transfer", ":transfer", ":conf", ":conf", "hu"});
    else if (line_is_in(ln, {LS_CALL_END, LS_REMOTE_BUSY, LS_CT_WAITING, LS_DIAL_ERROR}))
        command = chance.pick({"hu", "hu", "hf", ":transfer"});
    else if (line_is_in(ln, {LS_HW_FAIL, LS_LOGOUT}))
        command = ln.state == LS_LOGOUT ? ":login" : "HWOK";
    user(command, index);
}

void random_walk::gateway_fails() {
    // One time in four the gateway goes away and returns. Otherwise it is told to refuse one kind
    // of command, with MG_SET_CHANNEL_ENABLE listed twice to come up more often.
    if (chance.one_in(4)) {
        gateway().die();
        settle();
        gateway().come_back();
    } else {
        gateway().refuse(chance.pick(
            {MG_OPEN_CHANNEL, MG_SET_CHANNEL_INFO, MG_SET_CHANNEL_ENABLE, MG_SET_CHANNEL_ENABLE}));
    }
}

// The next step towards a transfer or a conference. Pure chance would hardly ever get that far.
void random_walk::move_on() {
    // What the world has to do goes first. If it did something, the step is used up and the user
    // does nothing.
    if (world.oblige())
        return;
    const line& ln = first_line();
    const bool holds_a_call = line_find_pending(ln, CALL_HELD) != nullptr;
    // Waiting 2100ms gets past a delay of two seconds, such as the one before mode 2 places its
    // call. Further down, a consultation is tested ahead of plain LS_CONNECTED, which would
    // otherwise swallow it.
    if (line_is_in(ln, {LS_CT_WAITING, LS_DIALING}))
        chance.one_in(4) ? user("hu") : pass(2100ms);
    else if (ln.state == LS_DIAL && holds_a_call)
        user(chance.pick({":transfer", "200", "hf"}));
    else if (ln.state == LS_CONNECTED && ln.xfer_flag == XFER_CONSULTING)
        user(chance.pick({"hu", "hu", ":conf"}));
    else if (ln.state == LS_CONNECTED)
        user(holds_a_call ? chance.pick({":conf", ":transfer"}) : chance.pick({"hf", ":hold", ":transfer"}));
    else if (ln.state == LS_HOLDING)
        user("hf");
    else if (ln.state == LS_LOCAL_CONF)
        world.do_something();
    else
        user_acts();
}

void random_walk::step() {
    // About a third of the steps stay random even in a purposeful walk, so that the path to a
    // transfer is disturbed at varying points.
    if (is_purposeful && !chance.one_in(3))
        return move_on();
    // Out of 100 rolls, 33 go to the user, 27 to the world, 22 to its debts, 7 to a new call and 8
    // to the clock. The last 3 do nothing while the gateway is sound.
    const size_t roll = chance.below(100);
    if (roll < 33)
        user_acts();
    else if (roll < 60)
        world.do_something();
    else if (roll < 82)
        world.pay_debt();
    else if (roll < 89)
        world.place_call();
    else if (roll < 97)
        pass(chance.pick<milliseconds>(
            {100ms, 600ms, 2100ms, 2100ms, 2100ms, 2100ms, 11s, 33s, chance.one_in(5) ? 250s : 1s}));
    else if (!gateway_is_sound)
        gateway_fails();
}

void random_walk::check_line(line& ln) {
    visited.insert(ln.state);
    for (const ct_session& session : ln.ct_sessions) {
        visited_by_transfers.insert(session.state);
        // A transfer counts as attended only if the agent is the transferor and the session holds
        // a second call.
        saw_attended_transfer |= session.role == CT_TRANSFEROR && session.second_call;
    }
    // The states that need a current call. The comparison below works both ways: in any other
    // state a current call is an error too.
    const bool needs_call = line_is_in_call(ln) ||
                            line_is_in(ln, {LS_DIALING, LS_REMOTE_RINGING, LS_REMOTE_IN_PROG, LS_RINGING,
                                            LS_RETRIEVING, LS_LOCAL_RINGING}) ||
                            (mode() == 5 && ln.state == LS_CT_WAITING);
    if (mode() != 2 || ln.state != LS_DIALING) { // there the call follows two seconds later
        ASSERT_EQ(ln.current_call != nullptr, needs_call) << "in state " << ln.state;
    }
    // This holds one way only, since a held call may exist in many states. For a conference the
    // next line demands both directions.
    ASSERT_TRUE(ln.state != LS_HOLDING || line_find_pending(ln, CALL_HELD));
    ASSERT_EQ(ln.state == LS_LOCAL_CONF, line_find_pending(ln, CALL_CONFERENCE) != nullptr);
    ASSERT_TRUE(!line_is_in_call(ln) || ln.current_call->answered);
    ASSERT_TRUE(ln.state != LS_IDLE || ln.xfer_flag == XFER_NONE);
    // Among the calls beside the current one, those of kind CALL_WAITING are exactly the
    // unanswered ones.
    for (call& c : ln.calls)
        ASSERT_EQ(c.kind == CALL_WAITING, !c.answered);
}

// The user is heard by those he talks to, and by nobody else.
void random_walk::check_media(line& ln, scripted_gateway& media) {
    const std::vector<gateway_session> sessions = media.sessions();
    size_t with_session = 0;
    for (call* c : calls_of(ln)) {
        // Counted before the loop can skip a call, so that the total at the end is right even for
        // a gateway that fails.
        with_session += c->mg_session ? 1 : 0;
        const channel_info* channel = call_get_channel_info(*c);
        if (!gateway_is_sound || !channel)
            continue;
        // Call and gateway session are matched by local RTP port. Both values are compared as
        // stored, so no byte order conversion is needed.
        const auto own = std::ranges::find_if(sessions, [&](const gateway_session& session) {
            return session.channel->local_rtp->sin_port == channel->local_rtp->sin_port;
        });
        ASSERT_NE(own, sessions.end());
        const bool is_on = own->mode != MG_CHANNEL_OFF;
        // The current call may have its channel on before it is answered, for early media.
        const bool may_be_early = call_is_current(*c) && !c->answered;
        ASSERT_TRUE(!is_on || call_is_audible(*c) || may_be_early)
            << id_of(*c) << " is heard in state " << ln.state;

        // Silence is an error only when nothing can explain it. A missing remote SDP, a pending
        // switch to T.38, a transfer session, STUN, T.38 on the line or mode 5 each excuse a
        // channel that is off.
        const bool is_settled = c->remote_sdp && !c->t38_pending && !phone_search_ct_session_by_call(*c) &&
                                agent.phone.stun_server.empty() && !ln.t38_enabled && mode() != 5;
        if (call_is_audible(*c) && is_settled && !sdp_media_lines(*c->remote_sdp, "audio").empty()) {
            ASSERT_TRUE(is_on) << id_of(*c) << " is silent in state " << ln.state;
        }
    }
    // One gateway session for each call that has one: a surplus is a leaked session, a shortage a
    // call whose session is gone.
    ASSERT_EQ(sessions.size(), with_session);
}

// The agent has exactly the calls that are alive on the wire.
void random_walk::check_parties() {
    // Filled from all lines before any party is looked at, since a party's call may be on either
    // line.
    std::set<std::string> kept;
    for (const line& ln : agent_lines()) {
        for (const call* c : calls_of(ln))
            kept.insert(id_of(*c));
    }
    for (const random_party& party : world.parties) {
        const bool is_kept = kept.contains(party.call_id);
        // A party that the agent has called counts as alive only once it has rung and while it is
        // not cancelled. Before that, the agent may already have dropped the call.
        const bool rings = party.phase == far_phase::called && party.has_rung && !party.cancelled_at;
        if (party.phase == far_phase::up || party.phase == far_phase::calling || rings) {
            ASSERT_TRUE(is_kept) << party.call_id << " is lost";
        }
        ASSERT_TRUE(party.owed_acks.empty()) << party.call_id << " got no ACK";
        // A party that is still calling may have its own INVITE open. In every other phase each
        // INVITE must have had its final answer.
        ASSERT_LE(party.open_invites.size(), party.phase == far_phase::calling ? 1U : 0U) << party.call_id;
        ASSERT_FALSE(is_kept && party.has_left) << party.call_id << " is over";
    }
}

// The world listens first, so that the parties know what the agent has sent before they are
// compared with its calls.
void random_walk::check() {
    world.listen();
    size_t index = 0;
    for (line& ln : agent_lines()) {
        check_line(ln);
        check_media(ln, gateway(index));
        // The range is evaluated once, so index moves on by one for each line, not for each text.
        // A text may span several lines, but no later line of it may begin with D900.
        for (const std::string& text : ui(index++))
            ASSERT_EQ(text.find("\nD900"), std::string::npos) << text;
    }
    check_parties();
}

// Whatever has happened, the user can reach every call and end it, without any help from the peers.
void random_walk::user_ends_everything() {
    gateway().forget_spoilers();
    for (int round = 0; round < 12 && !nothing_is_left(); ++round) {
        for (size_t index = 0; index < lines.size(); ++index) {
            // The sequence fits whatever state the line is in: HWOK and :login lead out of failure
            // and logout, "hd" takes a call that rings, and "hf" fetches one on hold for the last
            // "hu" to end.
            for (const char* command : {"hu", "HWOK", ":login", "hd", "hu", "hd", "hf", "hu"})
                user(command, index);
        }
        pass(61s);
        ASSERT_NO_FATAL_FAILURE(check());
    }
    ASSERT_TRUE(nothing_is_left());
}

void random_walk::clear_up() {
    if (gi_old_ui != ui_dialect::old_ui && chance.one_in(2)) { // that dialect takes no call back
        ASSERT_NO_FATAL_FAILURE(user_ends_everything());
    }
    // The second round ends what the first may have left or set off. The user hangs up before the
    // parties leave, so both sides end calls.
    for (int round = 0; round < 2; ++round) {
        for (size_t index = 0; index < lines.size(); ++index) {
            for (const char* command : {"hu", "HWOK", ":login"})
                user(command, index);
        }
        world.listen();
        world.everybody_leaves();
        pass(round == 0 ? 200s : 40s);
        ASSERT_NO_FATAL_FAILURE(check());
    }
    ASSERT_TRUE(nothing_is_left());
    // With no call left, the call count of each binding must be back at zero.
    for (const alias& account : klist_first(agent.phone.groups)->aliases) {
        for (const contact& binding : account.contacts)
            ASSERT_EQ(binding.i_call, 0);
    }
    // Cleared only after the last check, which still needs the parties. The next walk then starts
    // without them.
    world.parties.clear();
}

// Needs an agent without calls, as clear_up() leaves it. A leftover gateway session would show up
// as a second entry in modes().
void random_walk::takes_a_new_call() {
    gateway().forget_spoilers();
    agent.phone.stun_server.clear();
    far_party caller = ringing("last");
    user("hd");
    expect_final(caller, 200);
    ASSERT_EQ(gateway().modes(), channels{MG_CHANNEL_ON});
    user("hu");
    expect_request(caller, "BYE");
}

// Walks that never get far prove nothing.
bool random_walk::has_been_everywhere() const {
    std::set states{LS_CONNECTED, LS_HOLDING, LS_HELD, LS_CALL_END, LS_REMOTE_BUSY, LS_LOCAL_RINGING};
    if (mode() != 2 && mode() != 4) // those leave conferences to the server
        states.insert(LS_LOCAL_CONF);
    // includes() needs both ranges sorted, which std::set provides.
    return std::ranges::includes(visited, states) && visited_by_transfers.contains(CTS_CONNECTING) &&
           visited_by_transfers.contains(CTS_WAITING_NOTIFY) &&
           (saw_attended_transfer || mode() == 1); // its transfers are all blind
}

TEST_P(random_walk, loses_no_call_and_leaves_nothing_behind) {
    silence_log();
    start_agent();
    const char* asked = getenv("QUORIN_WALKS");
    const int walks = asked ? platform::to_int(asked) : default_walks;
    // Even when 0 walks are asked for, the loop goes on until everything has been reached.
    for (int seed = 1; seed <= walks || !has_been_everywhere(); ++seed) {
        ASSERT_LE(seed, walks + max_extra_walks) << "reached only " << testing::PrintToString(visited);
        // Table and dialect go into the seed, so that each pair takes its own course. Since the
        // agent is not restarted, a failure at seed 5 may depend on walks 1 to 4.
        std::seed_seq seeds{seed, mode(), int{*std::get<1>(GetParam())}};
        chance.engine.seed(seeds);
        choose_settings();
        for (int count = 0; count < steps_of_a_walk; ++count) {
            step();
            ASSERT_NO_FATAL_FAILURE(check()) << "seed " << seed << ", step " << count;
        }
        ASSERT_NO_FATAL_FAILURE(clear_up()) << "seed " << seed;
        ASSERT_NO_FATAL_FAILURE(takes_a_new_call()) << "seed " << seed;
    }
}

// Range(0, 6) excludes 6, so tables 0 to 5 with three dialects make 18 tests.
INSTANTIATE_TEST_SUITE_P(tables_and_dialects, random_walk,
                         testing::Combine(testing::Range(0, 6),
                                          testing::Values("standard", "oldui", "newui")),
                         [](const auto& one) {
                             // Yields names such as mode0_standard. GoogleTest takes only letters,
                             // digits and underscores here.
                             return "mode" + std::to_string(std::get<0>(one.param)) + "_" +
                                    std::get<1>(one.param);
                         });

} // namespace
} // namespace quorin
