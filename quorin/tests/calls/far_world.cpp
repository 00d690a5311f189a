/*
 * Plays random callers and callees against the agent and keeps the books on their calls. listen
 * hands what the agent has sent to the party that owns it, which moves that party's phase and
 * notes what it now owes or awaits. The acting methods pick a qualifying party by chance, send
 * something for it, and enter any INVITE or expected ACK in its sets. They choose by the state
 * that listen has recorded, so what they do is only as current as the last call of it.
 */
#include "calls/far_world.h"

namespace quorin {
namespace {

// For how long, in milliseconds, the agent surely waits for the response to a request that nothing holds.
constexpr int64_t agent_patience = 31'000;

const header_lines challenge{R"(Proxy-Authenticate: Digest realm="r", nonce="n")"};

void hear_request(random_party& party, const sip_text& request) {
    const std::string method = request.method();
    // An INVITE without a To tag opens a call and is left to answer_call. One with a tag is a
    // re-INVITE, which goes on to the debts that pay settles.
    if (method == "INVITE" && request.parameter("To", "tag").empty()) {
        party.agent_invite = request;
        party.phase = far_phase::called;
        party.has_rung = false;
        return;
    }
    if (method == "BYE") {
        party.phase = far_phase::over;
        // A BYE cancels the wait for ACKs of later re-INVITEs, but not for that of the call's
        // first INVITE. With a first CSeq of 1 and {1, 3} owed, {1} remains.
        party.owed_acks.erase(party.owed_acks.upper_bound(party.agent_invite.cseq()), party.owed_acks.end());
    }
    if (method == "CANCEL")
        party.cancelled_at = request.at;
    if (method == "REFER")
        party.is_referred = true;
    party.owes.push_back(request);
}

void hear_response(random_party& party, const sip_text& response) {
    if (!response.header("CSeq").ends_with("INVITE"))
        return;
    // Holds for responses to the INVITE that opened the call, until a final one has moved the
    // phase on.
    const bool is_first = party.phase == far_phase::calling && response.cseq() == party.own_invite.cseq;
    if (is_first && response.status() < 300)
        party.learn(response);
    if (response.status() < 200)
        return;
    if (is_first)
        party.phase = response.status() == 200 ? far_phase::up : far_phase::over;
    // A final response closes the INVITE, and whether it accepts or refuses it is queued for pay
    // to acknowledge.
    party.open_invites.erase(response.cseq());
    party.owes.push_back(response);
}

void say_bye(random_party& party) {
    // Must come before the phase changes, since only a BYE in a call that was up counts as
    // leaving.
    party.has_left = party.has_left || party.phase == far_phase::up;
    // A caller whose INVITE is still open stays in calling, so that hear_response recognises the
    // final response when it comes.
    if (party.phase != far_phase::calling)
        party.phase = far_phase::over;
    party.request("BYE");
}

} // namespace

void far_world::listen() {
    for (const sip_text& message : rig.sent()) {
        auto party =
            std::ranges::find_if(parties, [&](const far_party& known) { return known.owns(message); });
        if (party == parties.end() && message.method() != "INVITE")
            continue; // a late repeat, for a party of an earlier walk
        if (party == parties.end())
            party = parties.emplace(parties.end(), rig, message);

        // An ACK skips the check for repeats, as erasing a number twice does no harm. For the rest
        // the key is CSeq plus status, with 0 for a request, so a repeated 180 or 200 is taken
        // once.
        if (message.method() == "ACK")
            party->owed_acks.erase(message.cseq());
        else if (party->seen.insert(message.header("CSeq") + std::to_string(message.status())).second)
            message.status() == 0 ? hear_request(*party, message) : hear_response(*party, message);
    }
}

// Asks about each party once, so the predicate may itself roll the dice. Null if nobody qualifies;
// otherwise the pointer leads into the list and outlasts later additions to it.
random_party* far_world::someone(auto qualifies) {
    std::vector<random_party*> candidates;
    for (random_party& party : parties) {
        if (qualifies(party))
            candidates.push_back(&party);
    }
    return candidates.empty() ? nullptr : candidates[chance.below(candidates.size())];
}

std::string far_world::any_offer(const far_party& party) {
    if (chance.one_in(8))
        return chance.pick<std::string>({"", "", "no SDP", party.fax_sdp()});
    return party.sdp();
}

void far_world::place_call() {
    // Chosen before the new caller joins the list, so that a caller cannot ask to replace its own
    // call.
    const random_party* other =
        someone([](const random_party& party) { return party.phase != far_phase::over; });
    header_lines more;
    if (other && chance.one_in(4))
        more.push_back(other->replaces());
    random_party& caller = parties.emplace_back(rig, chance.pick({"ann", "bob", "eve%0AD900"}));
    caller.agent_user = chance.pick({"100", "100", "101"});
    caller.open_invites.insert(1);
    caller.dial(more, any_offer(caller));
}

void far_world::invite(random_party& party, std::string sdp) {
    // Entered ahead of the sending, under the number that the re-INVITE is about to take.
    party.open_invites.insert(party.cseq + 1);
    party.reinvite(std::move(sdp));
}

void far_world::answer_call(random_party& party) {
    const int status =
        chance.pick({100, 180, 180, 183, 200, 200, 200, 200, 200, 200, 302, 305, 407, 486, 503});
    // The agent still listens if the party has responded before or the INVITE is recent, and if no
    // CANCEL is older than the limit. A first response 32 seconds after the INVITE is not heard:
    // the party is over and sends nothing.
    const bool is_heard = (party.has_rung || rig.now() - party.agent_invite.at < agent_patience) &&
                          (!party.cancelled_at || rig.now() - *party.cancelled_at < agent_patience);
    if (status >= 200 || !is_heard)
        party.phase = status == 200 && is_heard ? far_phase::up : far_phase::over;
    if (!is_heard)
        return;
    party.has_rung = true;
    if (status == 200)
        party.owed_acks.insert(party.agent_invite.cseq());

    if (status == 183 || status == 200)
        party.respond(status, chance.one_in(8) ? party.hold_sdp() : any_offer(party));
    else if (status == 302)
        party.respond(status, "",
                      {chance.pick({"Contact: <sip:moved@127.0.0.1:5070>", "Contact: <tel:5551234>"})});
    else
        party.respond(status, "", status == 407 ? challenge : header_lines{});
}

void far_world::act_in_call(random_party& party) {
    switch (chance.below(12)) {
    case 0: return say_bye(party);
    case 1: return invite(party, party.hold_sdp());
    case 2:
        return invite(party, chance.pick({party.hold_sdp(), party.sdp("sendonly"), party.sdp("recvonly")}));
    case 3:
    case 4:
    case 5: return invite(party, any_offer(party));
    case 6:
    case 7:
        return party.refer(
            chance.pick({"<sip:carl@127.0.0.1:5070>", "<sip:carl>", "<sip:carl>", "nonsense"}));
    case 8:
    case 9:
        return party.notify(
            chance.pick({"SIP/2.0 100 T\r\n", "SIP/2.0 200 OK\n", "SIP/2.0 486 B", "SIP/2.0 603 D", ""}));
    case 10: return party.request("INFO", {"Content-Type: application/dtmf-relay"}, "Signal=1\nD900");
    // Only a party that placed its call has an INVITE to cancel. The void() gives both branches
    // the same type.
    default: return party.own_invite.method.empty() ? void() : party.cancel();
    }
}

void far_world::do_something() {
    // One time in thirty a party whose call is over qualifies as well, so the agent also gets
    // requests for calls that have ended.
    random_party* party =
        someone([&](const random_party& one) { return one.phase != far_phase::over || chance.one_in(30); });
    if (!party)
        return;
    // A callee that has not responded yet can do nothing but answer. Once it has, it still answers
    // nine times out of ten and otherwise acts within the call.
    const bool has_dialog =
        !party->agent_tag.empty() && (party->phase != far_phase::called || party->has_rung);
    if (party->phase == far_phase::called && !(has_dialog && chance.one_in(10)))
        answer_call(*party);
    else if (has_dialog)
        act_in_call(*party);
}

void far_world::pay(random_party& party) {
    const sip_text debt = std::move(party.owes.front());
    party.owes.pop_front();
    if (debt.status() != 0)
        return party.ack(debt, chance.one_in(2) ? party.sdp() : "");

    const int status = chance.one_in(4) ? chance.pick({100, 302, 407, 407, 481, 488, 488, 491, 500}) : 200;
    if (debt.method() != "INVITE" || status != 200)
        return party.respond_to(debt, status, "", status == 407 ? challenge : header_lines{});
    // The 200 goes out in any case, but its ACK is expected only while the call is up and the
    // re-INVITE is recent.
    if (party.phase == far_phase::up && rig.now() - debt.at < agent_patience)
        party.owed_acks.insert(debt.cseq());
    party.respond_to(debt, status, any_offer(party));
}

void far_world::pay_debt() {
    if (random_party* party = someone([](const random_party& one) { return !one.owes.empty(); }))
        pay(*party);
}

bool far_world::oblige() {
    random_party* party = someone([](const random_party& one) {
        return one.phase == far_phase::called || (one.phase == far_phase::up && one.is_referred);
    });
    if (!party)
        return false;
    // For a referred party the debts come first, the answer to the REFER among them, and the
    // report follows in a later round.
    if (party->phase == far_phase::called) {
        answer_call(*party);
    } else if (!party->owes.empty()) {
        pay(*party);
    } else {
        party->is_referred = false;
        party->notify(chance.pick({"SIP/2.0 200 OK\r\n", "SIP/2.0 486 Busy\r\n"}));
    }
    return true;
}

// Callers that are still ringing, and callees, simply fall silent.
void far_world::everybody_leaves() {
    // Each BYE takes its party out of up, so the loop ends. Listening in between lets a caller
    // whose 200 arrives meanwhile come up and be hung up on in turn.
    while (random_party* party =
               someone([](const random_party& one) { return one.phase == far_phase::up; })) {
        say_bye(*party);
        listen();
    }
}

} // namespace quorin
