/*
 * Keeps our re-INVITEs in a call from overlapping with one another or with the peer's. A request
 * that can't go yet is stored in the single waiting slot, where a later one replaces it. When an
 * ACK arrives or a wait runs out, the matching flag must be cleared before send_waiting, which
 * checks them all again.
 */
#include "sip/reinvite_turns.h"

#include "model/app.h"
#include "platform/random.h"
#include "sip/call_senders.h"
#include "sip/retransmission.h"

namespace quorin {
namespace {

constexpr milliseconds repeat_wait_step{10};

// Whatever was asked for last goes now, if nothing is in progress.
void send_waiting(call& c) {
    if (!c.reinvites.waiting || reinvite_must_wait(c))
        return;
    const reinvite_kind kind = *std::exchange(c.reinvites.waiting, std::nullopt);
    phone_reoffer(c, kind);
}

// Nothing more goes in a call that ends for want of the ACK of our 200.
int ack_wait_over(call& c) {
    c.reinvites.awaits_ack = false;
    if (!resend_end_unacknowledged(c))
        send_waiting(c);
    return KTIMER_DONE;
}

int repeat_refused(call& c) {
    LOG("\t\tsend the re-INVITE once more\n");
    c.reinvites.backs_off = false;
    c.reinvites.repeated = true;
    send_waiting(c);
    return KTIMER_DONE;
}

} // namespace

bool reinvite_must_wait(const call& c) {
    const bool ours_goes_on = c.reinvite_trans && c.reinvite_trans->final_status == 0;
    return ours_goes_on || c.reinvites.awaits_ack || c.reinvites.backs_off;
}

void reinvite_hold_back(call& c, reinvite_kind kind) {
    LOG("\t\tthe re-INVITE waits for the dialog\n");
    c.reinvites.waiting = kind;
}

void reinvite_wait_for_ack(call& c) {
    c.reinvites.awaits_ack = true;
    ktimer_restart(timers_of(c), kept_for, ack_wait_over, c);
}

void reinvite_ack_received(call& c) {
    if (!std::exchange(c.reinvites.awaits_ack, false))
        return;
    ktimer_reset(timers_of(c), ack_wait_over, c);
    send_waiting(c);
}

bool reinvite_repeat_later(call& c) {
    // One repeat for each turn: a second 491 is left to the caller, until reinvite_turn_over
    // clears the flag.
    if (c.reinvites.repeated)
        return false;
    const milliseconds wait = reinvite_repeat_wait(c.dialog->type == CALLER, platform::random_u32());
    LOG("\t\tre-INVITE refused with 491, again in %lld ms\n", static_cast<long long>(wait.count()));
    c.reinvites.backs_off = true;
    // A request that came in meanwhile takes precedence over repeating the refused one.
    c.reinvites.waiting = c.reinvites.waiting.value_or(c.reinvites.latest);
    ktimer_set(timers_of(c), wait, repeat_refused, c);
    return true;
}

void reinvite_turn_over(call& c) {
    if (c.reinvites.backs_off)
        return;
    c.reinvites.repeated = false;
    send_waiting(c);
}

milliseconds reinvite_repeat_wait(bool owns_call_id, uint32_t random) {
    const auto [fewest, choices] = owns_call_id ? std::pair{210U, 191U} : std::pair{0U, 201U};
    // The owner of the Call-ID waits 10 ms times 210 to 400, so 2100 to 4000 ms; the other side
    // waits 0 to 2000 ms. The ranges don't meet, so the two repeats are unlikely to collide again.
    return repeat_wait_step * (fewest + random % choices);
}

} // namespace quorin
