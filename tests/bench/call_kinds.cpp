#include "call_kinds.h"

namespace bench {
namespace {

using party = quorin_agent&;

void ring(party caller, party callee, const std::string& key = "hd") {
    dial(caller, callee.number, key);
    caller.says("wt");
}

void answer(party caller, party callee) {
    callee.take_ringing_call();
    caller.says("CONNECTED");
    caller.board.await_ack();
}

void connect(party caller, party callee) {
    ring(caller, callee);
    answer(caller, callee);
}

// From within a call, which the key puts on hold.
void consult(party caller, party callee, const std::string& key) {
    ring(caller, callee, key);
    caller.board.await_ack();
    answer(caller, callee);
}

void finish(party first, party second) {
    hang_up(first);
    second.clear_ended_call();
}

void renegotiate(party user, const std::string& key) {
    user.command(key);
    user.board.await_ack();
}

void ended_by_caller(party a, party b, party) {
    connect(a, b);
    a.command("5");
    finish(a, b);
}

void ended_by_callee(party a, party b, party) {
    connect(a, b);
    finish(b, a);
}

void challenged(party a, party b, party) {
    a.board.challenges_next_invite = true;
    connect(a, b);
    a.board.await_ack();
    finish(a, b);
}

void cancelled(party a, party b, party) {
    ring(a, b);
    hang_up(a);
    b.says("idle");
    a.board.await_ack();
}

void refused(party a, party b, party) {
    ring(a, b);
    b.command("DND");
    b.says("idle");
    a.clear_ended_call();
    a.board.await_ack();
}

void vacant(party a, party, party) {
    dial(a, "999");
    a.clear_ended_call();
    a.board.await_ack();
}

void held(party a, party b, party) {
    connect(a, b);
    for (quorin_agent* holder : {&a, &a, &b, &b})
        renegotiate(*holder, ":hold");
    finish(a, b);
}

void waiting(party a, party b, party c) {
    connect(a, b);
    ring(c, b);
    b.says("SCRI " + c.number);
    renegotiate(b, "hf");
    c.says("CONNECTED");
    b.board.await_ack();
    hang_up(a);
    finish(c, b);
}

void transferred_blindly(party a, party b, party c) {
    connect(a, b);
    dial(b, c.number, ":transfer");
    b.board.await_ack();
    hang_up(b);
    c.take_ringing_call();
    a.says("callstate " + c.number);
    a.board.await_ack();
    finish(a, c);
}

void conference(party a, party b, party c) {
    connect(a, b);
    consult(a, c, "hf");
    renegotiate(a, ":conf");
    finish(a, b);
    c.clear_ended_call();
}

void transferred_after_consulting(party a, party b, party c) {
    connect(a, b);
    consult(b, c, ":transfer");
    hang_up(b);
    a.says("callstate " + c.number);
    a.board.await_ack();
    finish(a, c);
}

constexpr call_kind kinds[] = {
    {"ended by the caller", 1, ended_by_caller},
    {"ended by the callee", 1, ended_by_callee},
    {"challenged", 1, challenged},
    {"cancelled", 1, cancelled},
    {"refused", 1, refused},
    {"to a vacant number", 1, vacant},
    {"held", 1, held},
    {"waiting", 2, waiting},
    {"transferred blindly", 2, transferred_blindly},
    {"conference", 2, conference},
    {"transferred after consulting", 3, transferred_after_consulting, 25}, // it waits out a timer
};

} // namespace

std::span<const call_kind> call_kinds() { return kinds; }

void dial(quorin_agent& caller, const std::string& number, const std::string& key) {
    caller.command(key);
    caller.says("dl");
    caller.command(number);
}

void hang_up(quorin_agent& party) {
    party.command("hu");
    party.says("idle");
}

} // namespace bench
