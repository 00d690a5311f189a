/*
 * Plays one fuzz script against an agent and then puts everything back for the next input. Each
 * run starts the agent with the options its first step names, has a caller ring, and carries out
 * the steps. What the agent sends is checked and added to a history, in which an index separates
 * the messages already dealt with from those still to be answered. At the end the agent and the
 * clock are built anew in place, since the stage itself lives on from input to input.
 */
#include "agent_stage/agent_stage.h"

#include <poll.h>

#include <map>

#include "core/options.h"
#include "net/stun.h"
#include "platform/text.h"

// A blocking name look-up would wait out its seconds for every host that the fuzzer invents. The rig's own
// waits are longer than the agent's, and stay real.
extern "C" int __real_poll(pollfd* entries, nfds_t count, int timeout);
// The linker's wrap option sends calls of poll here and leaves the real one under the other name.
// A timeout of 5000 becomes 0, while 0, -1 and 15000 go through unchanged.
extern "C" int __wrap_poll(pollfd* entries, nfds_t count, int timeout) {
    constexpr int longest_look_up = 10'000;
    return __real_poll(entries, count, timeout > 0 && timeout <= longest_look_up ? 0 : timeout);
}

namespace fuzz {

using namespace quorin;

const std::string far_sdp = "v=0\r\no=far 1 1 IN IP4 10.0.0.9\r\ns=-\r\nc=IN IP4 10.0.0.9\r\nt=0 0\r\n"
                            "m=audio 5004 RTP/AVP 0 101\r\na=rtpmap:101 telephone-event/8000\r\n";

namespace {

constexpr int max_waiting_ms = 400'000; // of one script
// Each answer may make the agent send something more, so without a bound two sides that keep
// answering each other would never finish.
constexpr int max_accepted_in_a_row = 32;
constexpr seconds transaction_lifetime{33};

// Options are added in the order of this map, not of the script: "oldui mode2" gives --mode 2
// first. A name that is not here adds nothing. "lines" has no options because start_agent acts on
// it by bringing up the second gateway.
const std::map<std::string_view, texts> variants = {
    {"mode1", {"--mode", "1"}},
    {"mode2", {"--mode", "2"}},
    {"mode3", {"--mode", "3"}},
    {"mode4", {"--mode", "4"}},
    {"mode5", {"--mode", "5"}},
    {"oldui", {"--oldui"}},
    {"newui", {"--newui"}},
    {"dispatch", {"--dispatch", "--pending-lbc"}},
    {"early", {"--early-media", "--vrb"}},
    {"fax", {"--t38", "--ptime", "20"}},
    {"forward", {"-f", "555", "-t", "4"}},
    {"info", {"--obddtmf", "2"}},
    {"lines", {}},
    {"mwi", {"--mwi", "1"}},
    {"nowait", {"--nowait"}},
    {"numbers", {"--mul-num", "--u2", "200"}},
    {"p2p", {"--p2p"}},
    {"proxy", {"--obdproxy", "pbx.test:5070", "--domain", "pbx.test", "--ignore_contact"}},
    {"registrar", {"--update-systime", "--login-logout", "--reg_409_ignore", "--pmode", "1"}},
    {"servers", {"--mul-svr"}},
    {"spam", {"--spam"}},
    {"stun", {"-x", "127.0.0.1:5070"}},
};

// Gives a function that puts the present values back.
std::function<void()> keep(auto&... globals) {
    // The references lead to the globals and the tuple holds copies, so the function can be called
    // after every input and restores the same values each time.
    return [&globals..., values = std::tuple(globals...)] { std::tie(globals...) = values; };
}

// Nothing that a stranger has written may add a line to a message's head.
void check_lines(const sip_text& message) {
    const std::string head = message.text.substr(0, message.text.find("\r\n\r\n"));
    // With each proper line end taken out, any CR or LF that is left stood alone. "A: x\ny\r\nB:
    // z" keeps its "\n" and fails.
    EXPECT_EQ(platform::replace_all(head, "\r\n", "").find_first_of("\r\n"), std::string::npos) << message;
}

// Nor to a report, which oskel would take for two.
void check_lines(const std::string& report) {
    if (gi_old_ui == ui_dialect::standard && !report.starts_with("MSG"))
        EXPECT_EQ(report.find_first_of("\r\n"), std::string::npos) << report;
}

} // namespace

agent_stage::agent_stage() {
    add_line();
    root.write("/etc/hosts", "127.0.0.1 pbx.test\n");
    // Taken before any script has run. A new variant whose option sets another global needs that
    // global in this list, unless something else resets it.
    restore_options_ = keep(
        gi_omode, gi_old_ui, gi_dispatch, gi_pending_lbc, gi_early_media, gi_virtual_rb_tone, gi_t38,
        gi_ptime, gi_outband_dtmf_type, gi_is_waiting, gi_mul_num, gi_mul_svr, gi_p2p, gi_ignore_contact,
        gi_update_system_time, gi_login_logout, gi_ignore_reg_409, gi_pmode, gi_reg_send_star, gi_spam_filter,
        gi_mdebug_p, gi_fast_crypt, gi_rc4_crypt, gi_wh482_crypt, gi_vos_crypt, gi_olm_crypt);
}

void agent_stage::start_agent(std::string_view variant_names) {
    const auto names = platform::split(variant_names, ' ');
    gateway(0).come_back();
    unlink(gateway(1).path().c_str()); // the agent has a line for each gateway's socket
    if (std::ranges::count(names, "lines") > 0)
        gateway(1).come_back();

    texts arguments{"-e", "60"};
    for (const auto& [name, options] : variants) {
        if (std::ranges::count(names, name) > 0)
            arguments.insert(arguments.end(), options.begin(), options.end());
    }
    start(arguments);
    if (gi_is_stun)
        pass(3s);
    accept();
    pass(1s); // until the gateways are connected
}

void agent_stage::play(std::string_view script, own_steps perform) {
    const std::vector<step> steps = steps_of(script);
    const bool has_variant = !steps.empty() && steps.front().verb == "with";
    start_agent(has_variant ? steps.front().argument : "");
    ring();
    user("hd");
    accept();
    // Without options the call has to stand, or the steps would be played against an idle agent.
    // Options may rightly lead elsewhere, so they are exempt.
    EXPECT_TRUE(has_variant || first_line().state == LS_CONNECTED);

    int time_left = max_waiting_ms;
    for (const step& next : steps) {
        if (next.verb == "user") {
            user(next.argument);
        } else if (next.verb == "ring") {
            ring();
        } else if (next.verb == "accept") {
            accept();
        } else if (next.verb == "wait") {
            // The bound is what remains of the script's whole allowance: after a wait of 300000,
            // the next is given 100000. The same number is subtracted only once it has been used.
            pass(milliseconds(next.number(time_left)));
            time_left -= next.number(time_left);
        } else {
            // A leading "with" step arrives here as well, so a target's function has to pass over
            // verbs that it does not know.
            perform(*this, next);
        }
    }
    end_agent();
}

// Whatever the agent has lost is a leak from here on, and so belongs to this input.
void agent_stage::end_agent() {
    // Registrations are accepted while the time passes, so that open transactions can run out
    // before the last output is checked.
    accepts_registers = true;
    pass(transaction_lifetime);
    accepts_registers = false;
    read_output();

    // Rebuilt in the same storage, so that references to the agent and the clock held elsewhere in
    // the rig remain good.
    std::destroy_at(&agent);
    std::construct_at(&agent);
    std::destroy_at(&clock);
    std::construct_at(&clock);
    restore_options_();
    for (line_peers& peers : lines)
        peers.gateway.die_and_forget();
    other_datagrams.clear();
    history_.clear();
    // An index into history_, so it must go back together with it. callers_ restarts too, which
    // gives the same input the same Call-IDs again.
    handled_ = 0;
    callers_ = 0;
}

void agent_stage::read_output() {
    for (sip_text& message : sent()) {
        // Checked before the move, which leaves the message empty.
        check_lines(message);
        history_.push_back(std::move(message));
    }
    for (line_peers& peers : lines) {
        for (const std::string& report : std::exchange(peers.heard, {}))
            check_lines(report);
    }
}

const std::vector<sip_text>& agent_stage::take_history() {
    read_output();
    // Counts everything as handled, so a target that answers these messages itself does not have
    // them answered again by a later accept.
    handled_ = history_.size();
    return history_;
}

void agent_stage::ring() {
    send(far_request{.method = "INVITE",
                     .call_id = platform::format("call-%d", ++callers_),
                     .more = {sdp_type},
                     .body = far_sdp});
}

void agent_stage::accept() {
    for (const sip_text& datagram : std::exchange(other_datagrams, {}))
        answer_stun(datagram);
    read_output();
    for (int count = 0; handled_ < history_.size() && count < max_accepted_in_a_row; ++count) {
        // The reference into history_ holds during the call, because only read_output adds to it,
        // and that comes afterwards. New messages join this same loop, and any beyond the limit
        // wait for the next accept.
        accept(history_[handled_++]);
        read_output();
    }
}

void agent_stage::accept(const sip_text& message) {
    const std::string contact = "Contact: <sip:bob@127.0.0.1:5070>";
    const std::string method = message.method();
    if (method == "INVITE") {
        answer(message, 200, {contact, sdp_type}, far_sdp);
    } else if (!method.empty() && method != "ACK") {
        answer(message, method == "REFER" ? 202 : 200);
    } else if (message.status() >= 200 && message.header("CSeq").ends_with("INVITE")) {
        // In SIP the ACK for a 2xx is a transaction of its own and needs a new branch, while the
        // ACK for a failure keeps the INVITE's. With the branch last in the Via, "z9hG4bK1"
        // becomes "z9hG4bK1-ack" after a 200 and stays as it is after a 486.
        const std::string via = "Via: " + message.header("Via") + (message.status() < 300 ? "-ack" : "");
        send(make_message("ACK sip:100@127.0.0.1 SIP/2.0",
                          {via, "From: " + message.header("From"), "To: " + message.header("To"),
                           "Call-ID: " + message.header("Call-ID"),
                           platform::format("CSeq: %d ACK", message.cseq())}));
    }
}

void agent_stage::answer_stun(const sip_text& request) {
    if (auto message = gi_is_stun ? stunParseMessage(request.text, false) : std::nullopt) {
        // The request is turned into its own response, so the rest of its header goes back
        // unchanged. The mapped address is the agent's own, as if no NAT lay between.
        message->header.type = stun_binding_response;
        message->mapped_address = {agent_port, INADDR_LOOPBACK};
        send(stunEncodeMessage(*message, "", false));
    }
}

} // namespace fuzz
